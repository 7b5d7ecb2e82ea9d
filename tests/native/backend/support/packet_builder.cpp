/*
 * Builds frame packets out of four blocks of big-endian state: registers, fetch constants, and
 * vertex and pixel constants. A setter changes a block and forgets its place in the arena. The
 * next command that needs the block appends a fresh copy, and later commands reuse that offset
 * until another change. State must therefore be set before the command that is to see it, and a
 * later change leaves the commands already added as they were.
 */
#include "tests/native/backend/support/packet_builder.h"

#include <algorithm>
#include <bit>

#include "native/xenos/primitives.h"

namespace sarn::test {
namespace {

using namespace native::xenos_regs;
using game::VertexType;
using game::VertexUsage;

constexpr uint32_t kFrontBufferObject = 0x40001000;
constexpr uint32_t kOtherTextureObject = 0x40002000;

}  // namespace

Float4 ColorOf(uint32_t argb) {
  const auto channel = [argb](int shift) { return static_cast<float>(argb >> shift & 255) / 255; };
  // Red, green, blue, alpha, out of a word that has alpha on top: 0xFFC80000 gives 200 / 255, 0,
  // 0, 1.
  return {channel(16), channel(8), channel(0), channel(24)};
}

void Declare(native::DrawCommand& draw, std::initializer_list<game::VertexElement> elements) {
  draw.element_count = 0;
  for (const game::VertexElement& element : elements) {
    draw.elements[draw.element_count++] = {.stream = element.stream,
                                           .offset = element.offset,
                                           .type = static_cast<uint32_t>(element.type),
                                           .usage = static_cast<uint8_t>(element.usage),
                                           .usage_index = element.usage_index};
  }
}

PacketBuilder::PacketBuilder(uint32_t width, uint32_t height) {
  constexpr uint32_t kSourceOnly = 0x00010001, kWholeTransform = 0x3F;
  SetSurface(width, height);
  SetColorTarget(0, 0);
  Set(kDepthInfo, 0x2D0);
  Set(kEdramMode, EdramMode::kColorAndDepth);
  Set(kViewportControl, kWholeTransform);
  SetFloat(kViewportZScale, 1);
  Set(kVertexControl, 1);
  for (const Register& blend : kBlendControl) Set(blend, kSourceOnly);
}

void PacketBuilder::Restart() {
  packet_.Clear();
  // The offsets point into the arena that was just emptied. The blocks keep their bytes, so the
  // next command appends them again.
  for (Block* block : {&registers_, &fetch_, &vs_constants_, &ps_constants_}) block->offset.reset();
}

void PacketBuilder::Set(Register reg, uint32_t word) { SetWord(registers_, reg.offset, word); }

void PacketBuilder::SetFloat(Register reg, float value) {
  Set(reg, std::bit_cast<uint32_t>(value));
}

void PacketBuilder::SetSurface(uint32_t width, uint32_t height, uint32_t msaa_code) {
  Set(kSurfaceInfo, width | msaa_code << 16);
  width_ = static_cast<float>(width);
  height_ = static_cast<float>(height);
  SetViewport(0, 0, width_, height_);
}

void PacketBuilder::SetColorTarget(uint32_t target, uint32_t edram_base, uint32_t format) {
  Set(kColorInfo[target], edram_base | format << 16);
  // Each target has four bits in the mask. They are added to those already set, so switching on
  // target 1 after target 0 turns 0xF into 0xFF; nothing here switches a target off.
  Set(kColorMask, RegisterImage(registers_.bytes.data()).Word(kColorMask) | 0xF << 4 * target);
}

void PacketBuilder::SetViewport(float x, float y, float width, float height) {
  SetFloat(kViewportXScale, width / 2);
  SetFloat(kViewportXOffset, x + width / 2);
  // Clip space has y upwards and the surface has its rows downwards, hence the minus. With y 0 and
  // height 720 the scale is -360 and the offset 360, so clip y 1 lands on row 0 and -1 on row 720.
  SetFloat(kViewportYScale, -height / 2);
  SetFloat(kViewportYOffset, y + height / 2);
}

void PacketBuilder::SetScissor(Rect rect) {
  Set(kScissorTopLeft, rect.x1 | rect.y1 << 16);
  Set(kScissorBottomRight, rect.x2 | rect.y2 << 16);
}

void PacketBuilder::SetTexture(uint32_t slot, const game::FetchConstant& fetch) {
  // A slot takes six words, 24 bytes, so slot 2 begins at byte 48.
  for (size_t i = 0; i < 6; ++i) SetWord(fetch_, 4 * (6 * slot + i), fetch.words[i]);
}

uint32_t PacketBuilder::Append(std::span<const uint8_t> bytes) {
  return packet_.arena.Append(bytes).value();
}

Float4 PacketBuilder::Clip(float x, float y, float z) const {
  // Undoes the viewport that SetSurface sets: on a width of 64, x 0 gives -1 and 64 gives 1. A
  // later SetViewport is not taken into account, so it moves what is drawn.
  return {2 * x / width_ - 1, 1 - 2 * y / height_, z, 1};
}

native::DrawCommand& PacketBuilder::Draw(const native::DrawCommand& geometry) {
  native::DrawCommand& draw = packet_.Add(geometry);
  draw.vs_hash = shaders_.vertex;
  draw.ps_hash = shaders_.pixel;
  draw.regs_offset = OffsetOf(registers_);
  draw.fetch_offset = OffsetOf(fetch_);
  draw.vs_consts_offset = OffsetOf(vs_constants_);
  draw.ps_consts_offset = OffsetOf(ps_constants_);
  // Only a null is replaced, so geometry that names the constants it uses keeps its own choice.
  if (!draw.vs_constants) draw.vs_constants = &native::ConstantUse::All();
  if (!draw.ps_constants) draw.ps_constants = &native::ConstantUse::All();
  return draw;
}

native::DrawCommand& PacketBuilder::DrawRect(Rect rect, float z) {
  constexpr uint32_t kStride = 20;
  std::array<uint8_t, 4 * kStride> bytes;
  game::VertexPacker packer(bytes.data());
  for (int corner = 0; corner < 4; ++corner) {
    // The corners run top left, top right, bottom left, bottom right, the order in which a strip
    // of four vertices covers the rectangle with two triangles.
    const bool right = corner % 2, bottom = corner / 2;
    const Float4 position = Clip(right ? rect.x2 : rect.x1, bottom ? rect.y2 : rect.y1);
    packer.Put(VertexType::kFloat3, position[0], position[1], z)
        .Put(VertexType::kFloat2, right, bottom);
  }
  native::DrawCommand draw;
  Declare(draw, {{0, 0, VertexType::kFloat3, VertexUsage::kPosition},
                 {0, 12, VertexType::kFloat2, VertexUsage::kTexCoord}});
  draw.primitive = native::kTriangleStrip;
  draw.count = 4;
  draw.inline_data = true;
  draw.inline_vertex_offset = Append(bytes);
  draw.inline_vertex_bytes = bytes.size();
  draw.streams[0] = {.size = bytes.size(), .stride = kStride, .endian = 2};
  return Draw(draw);
}

native::DrawCommand& PacketBuilder::FillRect(Rect rect, uint32_t argb, float z) {
  SetPixelConstant(0, ColorOf(argb));
  return DrawRect(rect, z);
}

native::ClearCommand& PacketBuilder::Clear(uint32_t flags, uint32_t argb, float depth,
                                           uint32_t stencil) {
  return packet_.Add(native::ClearCommand{flags, argb, stencil, depth, OffsetOf(registers_)});
}

native::ResolveCommand& PacketBuilder::Resolve(const game::FetchConstant& destination,
                                               uint32_t flags) {
  native::ResolveCommand& resolve =
      packet_.Add(native::ResolveCommand{flags, kOtherTextureObject, OffsetOf(registers_)});
  std::ranges::copy(destination.words, &resolve.texture_header[resolve.kFetchConstantWord]);
  return resolve;
}

native::ResolveCommand& PacketBuilder::Present(const game::FetchConstant& destination) {
  native::ResolveCommand& resolve = Resolve(destination);
  // The packet and the resolve must name the same object; a plain Resolve names a different one.
  resolve.dest_texture = packet_.front_buffer = kFrontBufferObject;
  return resolve;
}

void PacketBuilder::SetWord(Block& block, size_t at, uint32_t word) {
  // Storing an equal word must not drop the offset, or draws that set the same state again would
  // each append a copy of the whole block.
  if (LoadBig<uint32_t>(&block.bytes[at]) == word) return;
  StoreBig<uint32_t>(&block.bytes[at], word);
  block.offset.reset();
}

void PacketBuilder::SetConstant(Block& block, uint32_t index, Float4 value) {
  for (size_t i = 0; i < 4; ++i)
    SetWord(block, 16 * index + 4 * i, std::bit_cast<uint32_t>(value[i]));
}

uint32_t PacketBuilder::OffsetOf(Block& block) {
  if (!block.offset) block.offset = Append(block.bytes);
  return *block.offset;
}

}  // namespace sarn::test
