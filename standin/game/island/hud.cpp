/*
 * Lays text and coloured boxes over the view as quads. The font is drawn in the source as rows of
 * characters, becomes a texture once when the Hud is built, and from then on Write() cuts one cell
 * out of it for each character. Draw() sets the render states and binds the canvas before anything
 * else, and the score and chart rely on that. Depth testing is off, so the order of the calls
 * alone decides what covers what.
 */
#include "standin/game/island/hud.h"

#include "standin/game/island/terrain.h"

namespace game::island {
namespace {

// The sixth column of each cell is blank and makes the gap between letters. Three lines of 13
// cells hold "/", the digits, A to Z and two blanks, of which 37 is the first.
constexpr uint32_t kGlyphsPerLine = 13, kGlyphWidth = 6, kGlyphHeight = 7;
constexpr uint32_t kFontWidth = kGlyphsPerLine * kGlyphWidth, kFontHeight = 3 * kGlyphHeight;
constexpr uint32_t kBlankGlyph = 37;
constexpr char kFont[kFontHeight][kFontWidth + 1] = {
    "    #  ###    #    ###  ####  #   # #####  ###  #####  ###   ###   ###  ####  ",
    "    # #   #  ##   #   #     # #   # #     #         # #   # #   # #   # #   # ",
    "   #  #   #   #       #     # #   # ####  #        #  #   # #   # #   # #   # ",
    "  #   #   #   #     ##   ###  #####     # ####    #    ###   #### ##### ####  ",
    " #    #   #   #    #        #     #     # #   #   #   #   #     # #   # #   # ",
    "#     #   #   #   #         #     # #   # #   #   #   #   #     # #   # #   # ",
    "#      ###   ###  ##### ####      #  ###   ###    #    ###   ###  #   # ####  ",

    " #### ####  ##### #####  #### #   #  ###      # #   # #     #   # #   #  ###  ",
    "#     #   # #     #     #     #   #   #       # #  #  #     ## ## ##  # #   # ",
    "#     #   # #     #     #     #   #   #       # # #   #     # # # # # # #   # ",
    "#     #   # ####  ####  #  ## #####   #       # ##    #     # # # #  ## #   # ",
    "#     #   # #     #     #   # #   #   #       # # #   #     #   # #   # #   # ",
    "#     #   # #     #     #   # #   #   #   #   # #  #  #     #   # #   # #   # ",
    " #### ####  ##### #      #### #   #  ###   ###  #   # ##### #   # #   #  ###  ",

    "####   ###  ####   #### ##### #   # #   # #   # #   # #   # #####             ",
    "#   # #   # #   # #       #   #   # #   # #   # #   # #   #     #             ",
    "#   # #   # #   # #       #   #   # #   # #   #  # #   # #     #              ",
    "####  #   # ####   ###    #   #   # #   # # # #   #     #     #               ",
    "#     # # # #  #      #   #   #   # #   # # # #  # #    #    #                ",
    "#     #  #  #   #     #   #   #   #  # #  ## ## #   #   #   #                 ",
    "#      ## # #   # ####    #    ###    #   #   # #   #   #   #####             ",
};

// Alpha is the top byte, so kPanel covers about half of what lies behind it.
constexpr uint32_t kPanel = 0x80101830, kCream = 0xFFFFF4E0, kGold = 0xFFFFD070, kIce = 0xFF70E8FF;

// Works because "/" comes just before "0" in ASCII: "/" is 0, "9" is 10, "A" is 11 and "Z" is 36.
// A space, or a character that the font lacks, becomes a blank cell and still takes up its width.
constexpr uint32_t GlyphOf(char character) {
  if (character >= '/' && character <= '9') return static_cast<uint32_t>(character - '/');
  if (character >= 'A' && character <= 'Z') return static_cast<uint32_t>(character - 'A') + 11;
  return kBlankGlyph;
}

constexpr Vec4 GlyphArea(uint32_t glyph) {
  const auto left = static_cast<float>(glyph % kGlyphsPerLine * kGlyphWidth);
  const auto top = static_cast<float>(glyph / kGlyphsPerLine * kGlyphHeight);
  return {left / kFontWidth, top / kFontHeight, (left + kGlyphWidth) / kFontWidth,
          (top + kGlyphHeight) / kFontHeight};
}

Texture BuildFont(Direct3D& d3d) {
  constexpr uint32_t kWhiteWithAlpha = 5 | 5 << 3 | 5 << 6;
  const Texture font = d3d.CreateTexture({.format = TextureFormat::k8,
                                          .width = kFontWidth,
                                          .height = kFontHeight,
                                          .endian = Endian::kNone,
                                          .tiled = false,
                                          .swizzle = kWhiteWithAlpha});
  // Texels are fully on or fully off. The row comes first in kFont, and x stops short of the
  // terminator that ends each string.
  d3d.Fill(font, 0, [](uint32_t x, uint32_t y, uint32_t) -> uint8_t {
    return kFont[y][x] == '#' ? 255 : 0;
  });
  return font;
}

}  // namespace

// The device and the map are kept by reference, so both must outlive the Hud.
Hud::Hud(Direct3D& d3d, const Texture& map)
    : d3d_(d3d), canvas_(d3d), map_(map), font_(BuildFont(d3d)) {}

void Hud::Draw(const Voyage& voyage) {
  d3d_.SetRenderState(Register::kDepthControl, kDepthOff);
  d3d_.SetRenderState(Register::kModeControl, kCullNone);
  d3d_.SetRenderState(Register::kBlendControl0, kBlendAlpha);
  canvas_.Bind();
  // The same word four pixels down and to the right is its shadow, so it must be drawn first.
  Write({44, 44}, 8, kPanel, Text("SARN"));
  Write({40, 40}, 8, kCream, Text("SARN"));
  Write({42, 110}, 2, kGold, Text("A SYNTHETIC VOYAGE"));
  DrawScore(voyage);
  DrawChart(voyage);
}

void Hud::DrawScore(const Voyage& voyage) {
  constexpr Rect kBar = {56, 658, 336, 666};
  canvas_.Fill({40, 620, 352, 680}, kPanel);
  Write({56, 634}, 2, kIce, Text("CRYSTALS ", voyage.collected(), "/", Voyage::kCrystals));
  // At 12 pixels a character, "LAP " and three digits end at 352, exactly the panel's right edge.
  Write({268, 634}, 2, kCream, Text("LAP ", voyage.lap()));
  canvas_.Fill(kBar, 0x40FFFFFF);
  // The bar is 280 pixels wide, so a share of 0.25 fills 70. Nothing clamps the share here: it has
  // to stay within 0 to 1 for the gold to keep inside the bar.
  const int32_t sailed = Floor(voyage.lap_share() * (kBar.right - kBar.left));
  canvas_.Fill({kBar.left, kBar.top, kBar.left + sailed, kBar.bottom}, kGold);
}

void Hud::DrawChart(const Voyage& voyage) {
  constexpr Point kCentre = {1160, 600};
  constexpr int32_t kReach = 68;
  // Gives a square centred on a place on the island, whose half extent spans 68 pixels. Z is
  // subtracted because screen rows count downwards while the map has +Z at the top.
  const auto around = [&](Vec3 at, int32_t radius) {
    return Square(kCentre.x + Floor(at.x * kReach / kHalfExtent) - radius,
                  kCentre.y - Floor(at.z * kReach / kHalfExtent) - radius, 2 * radius);
  };
  canvas_.Fill(around({}, 80), kPanel);
  canvas_.Image(around({}, kReach), map_);
  // Crystals are collected in index order, so those left start at the count. Once all are
  // collected the loop draws nothing.
  for (uint32_t i = voyage.collected(); i < Voyage::kCrystals; ++i) {
    canvas_.Fill(around(voyage.Crystal(i), 2), kIce);
  }
  // Comes last so that the boat stays visible over a crystal.
  canvas_.Fill(around(voyage.boat(), 4), kGold);
}

void Hud::Write(Point at, int32_t scale, uint32_t argb, const Text& text) {
  const int32_t width = scale * int32_t{kGlyphWidth}, height = scale * int32_t{kGlyphHeight};
  canvas_.UseTexture(&font_);
  // Room is reserved for exactly four vertices a character, so the loop must pack a quad even for
  // a blank.
  VertexPacker out =
      d3d_.Pack(d3d_.BeginVertices(Primitive::kQuads, 4 * text.size(), Canvas::kVertexBytes));
  for (uint32_t i = 0; i < text.size(); ++i, at.x += width) {
    Canvas::PackQuad(out, {at.x, at.y, at.x + width, at.y + height}, argb,
                     GlyphArea(GlyphOf(text.c_str()[i])));
  }
  d3d_.EndVertices();
  canvas_.UseTexture(nullptr);
}

}  // namespace game::island
