// The GPU registers that the game's Direct3D device shadows: where each lies in the 896-byte
// register image that every captured command carries, and what its bits mean.
#pragma once

#include <array>
#include <cstdint>

#include "support/bytes.h"

namespace sarn::native::xenos_regs {

// A run of consecutive registers; each is one big-endian word of the image.
struct Block {
  uint32_t first;
  uint32_t offset;
  uint32_t count;
};

inline constexpr uint32_t kImageBytes = 896;
// The runs lie back to back: each offset is the previous one plus four bytes per register, as 256
// + 4 * 19 = 332, and the last run ends at 720 + 4 * 44 = 896, kImageBytes. Changing a count moves
// the offsets of the runs after it.
inline constexpr std::array<Block, 8> kBlocks = {{{0x4900, 0, 64},
                                                  {0x2000, 256, 19},
                                                  {0x2100, 332, 21},
                                                  {0x2180, 416, 5},
                                                  {0x2200, 436, 12},
                                                  {0x2280, 484, 21},
                                                  {0x2300, 568, 38},
                                                  {0x2380, 720, 44}}};

// The byte offset of a register in the image; kImageBytes for one that is not shadowed.
constexpr uint32_t ImageOffset(uint32_t reg) {
  for (const Block& block : kBlocks) {
    // A register below the run wraps round to a huge unsigned difference, so one comparison tests
    // both ends. 0x2104 is 4 into the run at 0x2100 and so lies at 332 + 4 * 4 = 348.
    if (reg - block.first < block.count) return block.offset + 4 * (reg - block.first);
  }
  return kImageBytes;
}

// A shadowed register. Naming one that the image does not hold fails to compile.
struct Register {
  // Implicit, so that a plain number can initialise a constant, and evaluated at compile time,
  // where reaching the throw is an error. kImageBytes is past the last register, so it can stand
  // for a missing one.
  consteval Register(uint32_t reg) : number(reg), offset(ImageOffset(reg)) {  // NOLINT
    if (offset == kImageBytes) throw "the register image does not hold this register";
  }
  uint32_t number;
  uint32_t offset;
};

inline constexpr uint32_t kColorTargets = 4;

inline constexpr Register kPackedLow = 0x4900;
inline constexpr Register kPackedHigh = 0x4904;
inline constexpr Register kSurfaceInfo = 0x2000;
inline constexpr Register kDepthInfo = 0x2002;
inline constexpr Register kScissorTopLeft = 0x2011;
inline constexpr Register kScissorBottomRight = 0x2012;
inline constexpr Register kColorMask = 0x2104;
inline constexpr Register kStencilRefMaskBack = 0x210C;
inline constexpr Register kStencilRefMask = 0x210D;
inline constexpr Register kAlphaRef = 0x210E;
// The six viewport registers are consecutive and close the run at 0x2100: the last, 0x2114, is
// word 20 of it, at offset 332 + 80 = 412.
inline constexpr Register kViewportXScale = 0x210F;
inline constexpr Register kViewportXOffset = 0x2110;
inline constexpr Register kViewportYScale = 0x2111;
inline constexpr Register kViewportYOffset = 0x2112;
inline constexpr Register kViewportZScale = 0x2113;
inline constexpr Register kViewportZOffset = 0x2114;
inline constexpr Register kDepthControl = 0x2200;
inline constexpr Register kColorControl = 0x2202;
inline constexpr Register kClipControl = 0x2204;
inline constexpr Register kModeControl = 0x2205;
inline constexpr Register kViewportControl = 0x2206;
inline constexpr Register kEdramMode = 0x2208;
inline constexpr Register kVertexControl = 0x2302;
inline constexpr Register kPolyOffsetFrontScale = 0x2380;
inline constexpr Register kPolyOffsetFrontOffset = 0x2381;
inline constexpr Register kPolyOffsetBackScale = 0x2382;
inline constexpr Register kPolyOffsetBackOffset = 0x2383;
// Listed one by one because target 0 lies apart from the others: kDepthInfo at 0x2002 comes
// between, and the blend controls jump from 0x2201 to 0x2209.
inline constexpr std::array<Register, kColorTargets> kColorInfo = {0x2001, 0x2003, 0x2004, 0x2005};
inline constexpr std::array<Register, kColorTargets> kBlendControl = {0x2201, 0x2209, 0x220A,
                                                                      0x220B};

// Here and in the structs below, Bits takes the lowest bit and then the width, so the pitch is
// bits 0 to 13 and at most 16383.
struct SurfaceInfo {
  uint32_t word;
  constexpr uint32_t Pitch() const { return Bits<0, 14>(word); }
  // 0 one sample, 1 two, 2 four.
  constexpr uint32_t MsaaCode() const { return Bits<16, 2>(word); }
};

struct ColorInfo {
  uint32_t word;
  constexpr uint32_t EdramBase() const { return Bits<0, 12>(word); }
  constexpr uint32_t Format() const { return Bits<16, 4>(word); }
  // A signed field: its six bits run from -32 to 31.
  constexpr int32_t ExponentBias() const { return SignedBits<20, 6>(word); }
};

// Bit 16 alone tells the depth format, where ColorInfo has a four-bit format starting at the same
// place.
struct DepthInfo {
  uint32_t word;
  constexpr uint32_t EdramBase() const { return Bits<0, 12>(word); }
  constexpr bool IsFloat() const { return Bit<16>(word); }
};

// The word 0x02D00500 is the corner at x 1280, y 720.
struct ScissorCorner {
  uint32_t word;
  constexpr uint32_t X() const { return Bits<0, 14>(word); }
  constexpr uint32_t Y() const { return Bits<16, 14>(word); }
};

struct ColorMask {
  uint32_t word;
  // Bits 0 to 3: the target's red, green, blue and alpha are written.
  constexpr uint32_t Target(uint32_t target) const { return Bits<0, 4>(word >> (4 * target)); }
  // Zero when no target has a channel written, since four targets of four bits each fill the low
  // sixteen.
  constexpr uint32_t AllTargets() const { return Bits<0, 16>(word); }
};

struct StencilRefMask {
  uint32_t word;
  constexpr uint32_t Reference() const { return Bits<0, 8>(word); }
  constexpr uint32_t ReadMask() const { return Bits<8, 8>(word); }
  constexpr uint32_t WriteMask() const { return Bits<16, 8>(word); }
};

// One face's twelve bits of the depth control register.
struct StencilFace {
  // Already shifted down by DepthControl, so the same positions serve both faces. The operation
  // for passing the depth test comes before the one for failing it.
  uint32_t word;
  constexpr uint32_t Function() const { return Bits<0, 3>(word); }
  constexpr uint32_t FailOp() const { return Bits<3, 3>(word); }
  constexpr uint32_t DepthPassOp() const { return Bits<6, 3>(word); }
  constexpr uint32_t DepthFailOp() const { return Bits<9, 3>(word); }
};

struct DepthControl {
  uint32_t word;
  constexpr bool StencilEnable() const { return Bit<0>(word); }
  constexpr bool DepthEnable() const { return Bit<1>(word); }
  constexpr bool DepthWrite() const { return Bit<2>(word); }
  constexpr uint32_t DepthFunction() const { return Bits<4, 3>(word); }
  constexpr bool BackFaceStencilEnable() const { return Bit<7>(word); }
  // The faces fill the top 24 bits, front first: the front's function is bits 8 to 10 of the
  // register, the back's bits 20 to 22. Back() returns its bits whether or not
  // BackFaceStencilEnable() is set, so a caller has to look at that too.
  constexpr StencilFace Front() const { return {Bits<8, 12>(word)}; }
  constexpr StencilFace Back() const { return {Bits<20, 12>(word)}; }
};

// Colour takes the low half and alpha the high half, at the same positions plus 16: the operations
// start at bits 5 and 21.
struct BlendControl {
  uint32_t word;
  constexpr uint32_t ColorSource() const { return Bits<0, 5>(word); }
  constexpr uint32_t ColorOp() const { return Bits<5, 3>(word); }
  constexpr uint32_t ColorDest() const { return Bits<8, 5>(word); }
  constexpr uint32_t AlphaSource() const { return Bits<16, 5>(word); }
  constexpr uint32_t AlphaOp() const { return Bits<21, 3>(word); }
  constexpr uint32_t AlphaDest() const { return Bits<24, 5>(word); }
};

// Holds the alpha test's function and switch; its reference value is in kAlphaRef.
struct ColorControl {
  uint32_t word;
  constexpr uint32_t AlphaFunction() const { return Bits<0, 3>(word); }
  constexpr bool AlphaTest() const { return Bit<3>(word); }
  constexpr bool AlphaToCoverage() const { return Bit<4>(word); }
  constexpr uint32_t AlphaToCoverageOffsets() const { return Bits<24, 8>(word); }
};

// The two cull bits are independent, so a word can set both, which leaves no triangle to draw.
struct ModeControl {
  uint32_t word;
  constexpr bool CullFront() const { return Bit<0>(word); }
  constexpr bool CullBack() const { return Bit<1>(word); }
  constexpr bool FrontIsClockwise() const { return Bit<2>(word); }
  constexpr bool PolyOffsetFront() const { return Bit<11>(word); }
  constexpr bool PolyOffsetBack() const { return Bit<12>(word); }
  constexpr bool PolyOffsetPointsAndLines() const { return Bit<13>(word); }
};

struct ViewportControl {
  uint32_t word;
  // The X scale enable, which the game only ever switches together with the whole transform.
  constexpr bool TransformEnable() const { return Bit<0>(word); }
  constexpr bool ZScaleEnable() const { return Bit<4>(word); }
  constexpr bool ZOffsetEnable() const { return Bit<5>(word); }
};

struct EdramMode {
  static constexpr uint32_t kColorAndDepth = 4;
  static constexpr uint32_t kDepthOnly = 5;

  uint32_t word;
  constexpr uint32_t Mode() const { return Bits<0, 3>(word); }
  // In any mode but 4, kDepthOnly among them, no colour target is bound.
  constexpr bool BindsColor() const { return Mode() == kColorAndDepth; }
  // Replaces the low three bits and keeps the rest: 12 has mode 4, and WithMode(5) makes it 12 - 4
  // + 5 = 13. `mode` is at most 7, or it would spill into the bits above.
  constexpr EdramMode WithMode(uint32_t mode) const { return {word - Mode() + mode}; }
};

struct VertexControl {
  uint32_t word;
  // When clear, pixel centres lie at integer coordinates.
  constexpr bool HalfPixelCenters() const { return Bit<0>(word); }
};

// A view of kImageBytes bytes of register image, which must outlive it.
class RegisterImage {
 public:
  explicit RegisterImage(const uint8_t* bytes) : bytes_(bytes) {}

  const uint8_t* bytes() const { return bytes_; }
  // There is no bounds check because a Register can be made for shadowed numbers only, and the
  // highest of their offsets is 892, the image's last word. The bytes are decoded at each call, so
  // a change to them shows in the next one.
  uint32_t Word(Register reg) const { return LoadBig<uint32_t>(bytes_ + reg.offset); }
  // The same four bytes taken as the bits of a float, with no numeric conversion.
  float Float(Register reg) const { return LoadBig<float>(bytes_ + reg.offset); }

  SurfaceInfo Surface() const { return {Word(kSurfaceInfo)}; }
  // `target` is below kColorTargets, the length of the table that it indexes. The same holds for
  // Blend.
  ColorInfo Color(uint32_t target) const { return {Word(kColorInfo[target])}; }
  DepthInfo Depth() const { return {Word(kDepthInfo)}; }
  ScissorCorner ScissorTopLeft() const { return {Word(kScissorTopLeft)}; }
  // Exclusive.
  ScissorCorner ScissorBottomRight() const { return {Word(kScissorBottomRight)}; }
  ColorMask WriteMask() const { return {Word(kColorMask)}; }
  // The back faces have a register of their own, kStencilRefMaskBack, which Word can read.
  StencilRefMask Stencil() const { return {Word(kStencilRefMask)}; }
  DepthControl DepthStencil() const { return {Word(kDepthControl)}; }
  BlendControl Blend(uint32_t target) const { return {Word(kBlendControl[target])}; }
  ColorControl Alpha() const { return {Word(kColorControl)}; }
  ModeControl Mode() const { return {Word(kModeControl)}; }
  ViewportControl Viewport() const { return {Word(kViewportControl)}; }
  EdramMode Edram() const { return {Word(kEdramMode)}; }
  VertexControl Vertex() const { return {Word(kVertexControl)}; }

 private:
  const uint8_t* bytes_;
};

}  // namespace sarn::native::xenos_regs
