/*
 * Records the final layers over the window's image: blits, a number and the ImGui menu. Each draw
 * first binds its pipeline through OverlayPipelines, is skipped if that fails, and then passes its
 * parameters as push constants. Blits and the counter draw three vertices without a vertex buffer,
 * while the menu copies ImGui's vertices and indices into the frame's upload memory. The menu also
 * needs a font texture, which is uploaded when the client hands over an atlas.
 */
#include "native/backend/overlays/overlays.h"

#include <imgui.h>

#include <algorithm>
#include <bit>
#include <optional>

#include "native/backend/geometry/draw_call.h"

namespace sarn::native {
namespace {

// At scale 1; a scale of 2 gives a box of 152 by 64 pixels.
constexpr int32_t kCounterWidth = 76;
constexpr int32_t kCounterHeight = 32;
constexpr uint64_t kTextureUploadAlignment = 512;

// As in shaders/digits.frag.
struct CounterConstants {
  uint32_t value;
  uint32_t pixel_size;
  int32_t origin[2];
};

// As in shaders/menu_constants.glsl.
struct MenuConstants {
  // Keeps the fields after it in place: texture_index at byte 8, sampler_index at 12 and
  // inv_half_size at 16.
  uint32_t unused[2] = {};
  uint32_t texture_index = 0;
  uint32_t sampler_index = kDefaultSampler;
  float inv_half_size[2] = {};
};

template <typename Constants>
void Push(Frame& frame, const Constants& constants) {
  // The bytes go out as they lie in memory, so the order and sizes of the fields must match the
  // shader's block.
  frame.list.setGraphicsPushConstants(0, &constants, 0, sizeof(constants));
}

// ImGui gives left, top, right and bottom in its own display space. With the display at (100, 50)
// and 800 by 600 in size, a clip of (90, 60, 300, 700) becomes (0, 10, 200, 600).
std::optional<rhi::RenderRect> VisibleClip(const ImDrawData& data, const ImVec4& clip) {
  const float left = std::max(clip.x - data.DisplayPos.x, 0.0f);
  const float top = std::max(clip.y - data.DisplayPos.y, 0.0f);
  const float right = std::min(clip.z - data.DisplayPos.x, data.DisplaySize.x);
  const float bottom = std::min(clip.w - data.DisplayPos.y, data.DisplaySize.y);
  // Negated as a whole, so that a NaN edge counts as empty too.
  if (!(left < right && top < bottom)) return std::nullopt;
  return rhi::RenderRect{static_cast<int32_t>(left), static_cast<int32_t>(top),
                         static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
}

template <typename Element>
std::optional<rhi::RenderVertexBufferView> Upload(Frame& frame, const ImVector<Element>& elements) {
  const auto bytes = AsBytes(std::span(elements.begin(), elements.end()));
  const auto memory = frame.upload.Upload(bytes, kGeometryAlignment);
  if (!memory) return std::nullopt;
  return rhi::RenderVertexBufferView{memory->Reference(), static_cast<uint32_t>(bytes.size())};
}

}  // namespace

// Sets no viewport or scissor, so those already on the list decide where the image lands.
void Overlays::BlitTo(Frame& frame, uint32_t descriptor, rhi::RenderFormat format, bool alpha) {
  if (!pipelines_.Bind(frame, alpha ? Overlay::kBlitAlpha : Overlay::kBlit, format)) return;
  Push(frame, PushConstants{descriptor, kDefaultSampler});
  frame.list.drawInstanced(3, 1, 0, 0);
}

void Overlays::DrawCounter(Frame& frame, uint32_t value, int32_t x, int32_t y, uint32_t scale,
                           rhi::RenderFormat format) {
  if (!pipelines_.Bind(frame, Overlay::kCounter, format)) return;
  const int32_t width = kCounterWidth * static_cast<int32_t>(scale);
  const int32_t height = kCounterHeight * static_cast<int32_t>(scale);
  // The viewport shrinks the full-screen triangle to the counter's box, and the scissor cuts off
  // what reaches past it.
  const rhi::RenderViewport viewport = {static_cast<float>(x), static_cast<float>(y),
                                        static_cast<float>(width), static_cast<float>(height)};
  const rhi::RenderRect box = {x, y, x + width, y + height};
  frame.list.setViewports(&viewport, 1);
  frame.list.setScissors(&box, 1);
  Push(frame, CounterConstants{value, scale, {x, y}});
  frame.list.drawInstanced(3, 1, 0, 0);
}

void Overlays::DrawMenu(Frame& frame, const ImDrawData& data, rhi::RenderFormat format) {
  // Returns before the atlas is taken, which leaves it for a menu that has something to draw.
  if (data.TotalVtxCount <= 0) return;
  // Comes before the test of font_, because the first menu drawn gets its font here.
  if (const std::optional<FontAtlas> atlas = client_.TakeFontAtlas()) UploadFont(frame, *atlas);
  if (!font_ || !pipelines_.Bind(frame, Overlay::kMenu, format)) return;
  const rhi::RenderViewport viewport = {.width = data.DisplaySize.x, .height = data.DisplaySize.y};
  frame.list.setViewports(&viewport, 1);
  for (const ImDrawList* list : data.CmdLists) DrawMenuList(frame, data, *list);
}

void Overlays::UploadFont(Frame& frame, const FontAtlas& atlas) {
  using Location = rhi::RenderTextureCopyLocation;
  constexpr auto kFormat = rhi::RenderFormat::R8G8B8A8_UNORM;
  const auto pixels = frame.upload.Upload(atlas.rgba, kTextureUploadAlignment);
  // Without upload memory the previous font stays in use.
  if (!pixels) return;
  font_.Retire(frame.retired);
  font_ = images_.Create({.width = atlas.width, .height = atlas.height, .format = kFormat});
  if (!font_) return;

  passes_.Transition(frame, font_, rhi::RenderTextureLayout::COPY_DEST);
  // The second width is the length of a row in pixels: the rows of the atlas follow one another
  // without gaps.
  frame.list.copyTextureRegion(
      Location::Subresource(font_.texture.get()),
      Location::PlacedFootprint(pixels->buffer, kFormat, atlas.width, atlas.height, 1, atlas.width,
                                pixels->offset));
  passes_.Transition(frame, font_, rhi::RenderTextureLayout::SHADER_READ);
  client_.SetFontTexture(font_.sampled.descriptor);
}

void Overlays::DrawMenuList(Frame& frame, const ImDrawData& data, const ImDrawList& list) const {
  // The index view below is R16_UINT, which fits only 16-bit indices.
  static_assert(sizeof(ImDrawIdx) == 2);
  const auto vertices = Upload(frame, list.VtxBuffer);
  const auto indices = Upload(frame, list.IdxBuffer);
  if (!vertices || !indices) return;
  const rhi::RenderIndexBufferView index_view = {indices->buffer, indices->size,
                                                 rhi::RenderFormat::R16_UINT};
  frame.list.setIndexBuffer(&index_view);
  frame.list.setVertexBuffers(0, &*vertices, 1);

  for (const ImDrawCmd& command : list.CmdBuffer) {
    const std::optional<rhi::RenderRect> clip = VisibleClip(data, command.ClipRect);
    // Commands with a user callback are skipped and the callback is not run.
    if (command.UserCallback || !clip) continue;
    // The texture ID holds a descriptor index rather than a pointer. An ID of 0 stands for the
    // font.
    const auto texture = static_cast<uint32_t>(std::bit_cast<uintptr_t>(command.GetTexID()));
    frame.list.setScissors(&*clip, 1);
    // Multiplying by 2 / size maps 0 to 1920 pixels onto 0 to 2, the width of clip space.
    Push(frame, MenuConstants{.texture_index = texture != 0 ? texture : font_.sampled.descriptor,
                              .inv_half_size = {2 / data.DisplaySize.x, 2 / data.DisplaySize.y}});
    // All commands share the list's two buffers through their offsets; VtxOffset also lets 16-bit
    // indices reach vertices beyond 65535.
    frame.list.drawIndexedInstanced(command.ElemCount, 1, command.IdxOffset,
                                    static_cast<int32_t>(command.VtxOffset), 0);
  }
}

}  // namespace sarn::native
