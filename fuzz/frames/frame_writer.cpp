/*
 * Builds frames of GPU commands from the fuzzer's choices. NextFrame() restarts the packet, copies
 * pool bytes into its arenas and runs up to 24 chosen steps, which set state, write guest memory
 * or add a command through the shared builder. Textures and some draws are remembered for as long
 * as the writer lives, so that a later step or frame can use them again. The order in which
 * choices are read is in effect the input format: change it, and saved inputs mean something else.
 */
#include "fuzz/frames/frame_writer.h"

#include "native/xenos/primitives.h"
#include "native/xenos/texture_fetch.h"

namespace sarn::fuzz {
namespace {

using namespace native;
using namespace xenos_regs;

constexpr uint32_t kPageBytes = 4096;
constexpr uint32_t kLastGuestPage = 0x1FFFF000;
constexpr uint32_t kCopiedBytes = 2048;  // Of the pool, at the start of both arenas.
constexpr uint32_t kMostStepsOfAFrame = 24;

// Large images are found only to be slow on a software device.
bool IsAffordable(const game::FetchConstant& constant) {
  quor::graphics::TextureInfo info;
  const TextureFetch fetch = TextureFetch::FromWords(constant.words);
  quor::graphics::TextureInfo::Prepare(fetch, &info);
  // 131,072 texels: 1280 by 64 is 81,920 and passes, 1280 by 128 is 163,840 and does not.
  // TextureInfo and TextureFetch each work out a size from the same words, and both have to fit.
  constexpr uint64_t kMostTexels = 1 << 17;
  return uint64_t{info.width()} * info.height() * info.depth() <= kMostTexels &&
         fetch.Width() * fetch.Height() <= kMostTexels;
}

}  // namespace

// Refers to the choices, the heap and the shaders without copying them, so they must outlive the
// writer. The shaders must not be empty, as the first are set here.
FrameWriter::FrameWriter(Choices& choices, test::GuestHeap& heap, uint32_t pool,
                         std::span<const test::Shaders> shaders)
    : choose_(choices), heap_(heap), pool_(pool), shaders_(shaders) {
  builder_.SetShaders(shaders_.front());
}

FramePacket& FrameWriter::NextFrame() {
  builder_.Restart();
  FramePacket& packet = builder_.packet();
  // Comes before the steps, so that offset 0 of either arena holds these bytes when ChooseCopies()
  // points a draw there.
  packet.arena.Append(heap_.Bytes(pool_, kCopiedBytes));
  packet.fence_arena.Append(heap_.Bytes(pool_, kCopiedBytes));

  using Self = FrameWriter;
  // One to 24 steps. Draw has three of the 14 places, among them the first, which is what a
  // used-up input picks.
  for (uint32_t steps = 1 + choose_.Below(kMostStepsOfAFrame); steps != 0; --steps) {
    (this->*choose_.Pick<void (Self::*)()>({&Self::Draw, &Self::Draw, &Self::Draw, &Self::DrawAgain,
                                            &Self::Clear, &Self::Resolve, &Self::Resolve,
                                            &Self::Query, &Self::SetSurface, &Self::SetRegister,
                                            &Self::SetRegister, &Self::SetTexture,
                                            &Self::SetTexture, &Self::WriteGuestMemory}))();
    // Without this, a used-up input would repeat that first choice for all the steps that are
    // left.
    if (!choose_.AreLeft()) break;
  }
  if (choose_.OneIn(2)) builder_.Present(Texture());
  return packet;
}

void FrameWriter::SetSurface() {
  const uint32_t pitch = choose_.Pick({64, 64, 32, 128, 80, 160, 0, 1, 65, 320, 640, 1280});
  builder_.SetSurface(pitch, choose_.Pick({64, 32, 720, 1}), choose_.Pick({0, 0, 1, 2, 3}));
  for (uint32_t targets = choose_.Below(3); targets != 0; --targets) {
    const uint32_t target = choose_.Pick({0, 0, 0, 1, 2, 3});
    const uint32_t base = EdramBase();
    builder_.SetColorTarget(target, base, choose_.Below(1 << 10));
  }
  const uint32_t depth_base = EdramBase();
  if (choose_.OneIn(2)) builder_.Set(kDepthInfo, depth_base | choose_.Below(2) << 16);
}

// Changes one setting for each call. Of 64 calls with evenly spread choices, about 8 set the
// scissor, 7 kEdramMode, 16 a float and 33 a whole random word.
void FrameWriter::SetRegister() {
  if (choose_.OneIn(8)) return builder_.SetScissor(Rect());
  if (choose_.OneIn(8)) return builder_.Set(kEdramMode, choose_.Pick({4, 5, 4, 5, 0, 6}));
  if (choose_.OneIn(3)) {
    const auto reg = choose_.Pick<Register>(
        {kViewportXScale, kViewportXOffset, kViewportYScale, kViewportYOffset, kViewportZScale,
         kViewportZOffset, kAlphaRef, kPolyOffsetFrontScale, kPolyOffsetFrontOffset,
         kPolyOffsetBackScale, kPolyOffsetBackOffset});
    return builder_.SetFloat(reg, choose_.Float());
  }
  const auto reg = choose_.Pick<Register>(
      {kDepthControl, kDepthControl, kColorMask, kStencilRefMask, kStencilRefMaskBack,
       kColorControl, kClipControl, kModeControl, kViewportControl, kVertexControl,
       kBlendControl[0], kBlendControl[1], kPackedLow, kPackedHigh});
  builder_.Set(reg, choose_.Word());
}

void FrameWriter::SetTexture() {
  const uint32_t slot = choose_.Pick({0, 0, 1, 2, 16, 31});
  game::FetchConstant fetch = Texture();
  if (choose_.OneIn(4)) fetch.words[3] = choose_.Word();
  builder_.SetTexture(slot, fetch);
}

void FrameWriter::WriteGuestMemory() {
  const uint32_t page = choose_.Below(8);
  const uint32_t address = pool_ + page * kPageBytes + choose_.Below(256);
  heap_.Write(address, AsBytes(std::array{choose_.Word()}));
}

void FrameWriter::Draw() {
  builder_.SetShaders(shaders_[choose_.Below(shaders_.size())]);
  DrawCommand& draw = builder_.DrawRect({0, 0, 16, 16});
  // Half of the draws stay the plain rectangle. The others are changed in place, as draw refers to
  // the command in the packet.
  if (!choose_.OneIn(2)) return;
  draw.primitive = choose_.Pick({kTriangleList, kRectList, kQuadList, kTriangleFan, kTriangleStrip,
                                 kPointList, kLineList, kLineStrip, 0, 7, 12});
  draw.count = choose_.Number(64);
  draw.start = choose_.Number(8);
  draw.indexed = choose_.OneIn(2);
  draw.index32 = choose_.OneIn(2);
  draw.base_vertex = static_cast<int32_t>(choose_.Number(4));
  draw.data_hash = choose_.Below(2);
  if (choose_.OneIn(2)) ChooseDeclaration(draw);
  // Has to come before ChooseCopies(), since it clears inline_data and sets addresses and sizes
  // that ChooseCopies() may replace.
  ChooseBuffers(draw);
  if (choose_.OneIn(2)) return ChooseCopies(draw);
  // A draw with copies holds offsets into the arenas of this packet, so it has returned above.
  // DrawAgain() may add this one to a later frame.
  guest_draws_.push_back(draw);
}

void FrameWriter::DrawAgain() {
  if (!guest_draws_.empty()) builder_.Draw(guest_draws_[choose_.Below(guest_draws_.size())]);
}

void FrameWriter::ChooseDeclaration(DrawCommand& draw) {
  using enum game::VertexType;
  draw.element_count = choose_.OneIn(16) ? kMaxVertexElements : choose_.Below(4);
  for (VertexElement& element : std::span(draw.elements).first(draw.element_count)) {
    const auto type = choose_.Pick<game::VertexType>(
        {kFloat3,   kFloat1,  kFloat2,  kFloat4, kUInt1,  kHalf2,  kHalf4, kUShort2N,
         kUShort4N, kShort2N, kShort4N, kShort2, kShort4, kUByte4, kByte4, kUByte4N,
         kByte4N,   kColor,   kUDec3N,  kDec3N,  kDec4N,  kHend3N, kHend3});
    // The casts cut off the high bits of the edge values: 0x10000 becomes stream 0, and 0xFFFF
    // becomes usage 255.
    element = {.stream = static_cast<uint16_t>(choose_.Number(kMaxStreams)),
               .offset = static_cast<uint16_t>(choose_.Number(24)),
               .type = choose_.OneIn(16) ? choose_.Word() : static_cast<uint32_t>(type),
               .usage = static_cast<uint8_t>(choose_.OneIn(2) ? choose_.Number(14) : 0),
               .usage_index = static_cast<uint8_t>(choose_.OneIn(4) ? choose_.Number(17) : 0)};
  }
}

void FrameWriter::ChooseBuffers(DrawCommand& draw) {
  const auto size = [this] { return choose_.Pick({4096, 4096, 256, 70'000, 30, 3, 0, ~0u}); };
  draw.inline_data = false;
  draw.inline_vertex_bytes = 0;
  draw.ib_address = Address();
  draw.ib_size = size();
  for (StreamDesc& stream : std::span(draw.streams).first(1 + choose_.Below(kMaxStreams))) {
    stream = {.address = Address(),
              .size = size(),
              .offset = choose_.OneIn(4) ? choose_.Number(64) : 0,
              .stride = choose_.Pick({20, 32, 48, 12, 4, 0, 3, 1020}),
              .endian = choose_.Below(4)};
  }
}

void FrameWriter::ChooseCopies(DrawCommand& draw) {
  if (choose_.OneIn(2)) {
    draw.inline_data = true;
    draw.streams[0].address = draw.ib_address = 0;
    draw.inline_vertex_offset = 0;
    // At most 2047 bytes from offset 0, so the vertices end within what NextFrame() copied.
    draw.inline_vertex_bytes = draw.streams[0].size = choose_.Below(kCopiedBytes);
    draw.inline_index_bytes = choose_.Below(256);
    return;
  }
  draw.first_vertex = choose_.Number(4);
  draw.snapshot_vertices = choose_.Number(64);
  // One choice for all streams, while the indices get their own, so the two may differ in the
  // arena that they name.
  draw.stream_snapshot_offsets.fill(choose_.Pick({0, kFenceArenaBit}));
  draw.index_snapshot_offset = choose_.Pick({0, kFenceArenaBit});
  draw.index_snapshot_bytes = choose_.Below(256);
}

void FrameWriter::Clear() {
  ClearCommand& clear = builder_.Clear(choose_.Below(256), test::kBlue);
  clear.depth = choose_.Float();
  clear.stencil = choose_.Number(256);
  clear.rect_count = choose_.Pick({0, 0, 1, 2, kMaxClearRects});
  for (ClearRect& rect : std::span(clear.rects).first(clear.rect_count)) rect = Rect();
}

void FrameWriter::Resolve() {
  ResolveCommand& resolve = builder_.Resolve(Texture());
  resolve.flags = choose_.OneIn(8) ? choose_.Word() : choose_.Pick({0, 0, test::kResolveDepth, 1});
  resolve.flags |= choose_.Pick({0, 0, test::kResolveClearsColor, test::kResolveClearsDepth});
  if (choose_.OneIn(16)) {
    resolve.dest_texture = 0;
    resolve.texture_header = {};
  }
  resolve.has_src_rect = choose_.OneIn(2);
  if (resolve.has_src_rect) resolve.src_rect = Rect();
  resolve.has_dest_point = choose_.OneIn(2);
  if (resolve.has_dest_point) {
    resolve.dest_x = static_cast<int32_t>(choose_.Number(16));
    resolve.dest_y = static_cast<int32_t>(choose_.Number(16));
  }
  if (!choose_.OneIn(4)) return;
  resolve.dest_level = choose_.Number(4);
  resolve.dest_slice = choose_.Number(7);
  resolve.clear_depth = choose_.Float();
  resolve.clear_color.fill(choose_.Float());
}

void FrameWriter::Query() {
  // Three addresses, 16 bytes apart. Nothing here pairs the calls, so a query may end without a
  // beginning or begin twice.
  const uint32_t query = 0x40003000 + 16 * choose_.Below(3);
  choose_.OneIn(2) ? builder_.EndQuery(query, choose_.Below(4)) : builder_.BeginQuery(query);
}

// One that was used before, or the same memory seen another way, or a new one.
game::FetchConstant FrameWriter::Texture() {
  // The first call has nothing to use again, and Below(0) would wrap its limit to a huge index.
  const bool is_new = textures_.empty() || choose_.OneIn(3);
  const game::FetchConstant sound =
      is_new ? NewTexture() : textures_[choose_.Below(textures_.size())];
  game::FetchConstant fetch = sound;
  // Two calls in three flip nothing, and the average is half a bit. Bit 37 is bit 5 of word 1.
  while (choose_.OneIn(3)) {
    const uint32_t bit = choose_.Below(32 * TextureFetch::kWords);
    fetch.words[bit / 32] ^= 1u << bit % 32;
  }
  if (choose_.OneIn(8)) fetch.words[1] ^= choose_.Below(64);
  // If the changes made the image too large, all of them are dropped. The result joins the list
  // even when it came from there, so changes can pile up over calls.
  return textures_.emplace_back(IsAffordable(fetch) ? fetch : sound);
}

game::FetchConstant FrameWriter::NewTexture() {
  using game::TextureFormat;
  constexpr uint32_t kFormats = 64, kCubeDimension = 3 << 9, kSixFaces = 5 << 26;
  game::TextureDesc desc = {
      .format = TextureFormat{choose_.OneIn(2) ? choose_.Below(kFormats)
                                               : choose_.Pick({6, 22, 23, 2, 7, 26, 32, 36})},
      .width = choose_.Pick({64, 32, 16, 1, 5, 128, 320, 1280}),
      .height = choose_.Pick({64, 32, 16, 1, 7}),
      .levels = choose_.Pick({1, 1, 3, 16}),
      .endian = game::Endian{choose_.Below(4)},
      .tiled = !choose_.OneIn(4),
      .packed_mips = choose_.OneIn(4)};
  if (desc.width <= 32 && desc.height <= 16 && choose_.OneIn(4)) desc.depth = 2;
  // Clears the low 12 bits, so ~0u from Address() becomes 0xFFFFF000.
  const uint32_t base = Address() & ~(kPageBytes - 1);
  game::FetchConstant fetch = game::TextureTiler(desc).Fetch(base, Address() & ~(kPageBytes - 1));
  if (desc.depth == 1 && choose_.OneIn(8)) {
    fetch.words[2] |= kSixFaces;
    fetch.words[5] |= kCubeDimension;
  }
  return fetch;
}

uint32_t FrameWriter::Address() {
  if (choose_.OneIn(16)) return choose_.Pick({0, kLastGuestPage, ~0u, pool_ + 1, choose_.Word()});
  // The starts lie close enough for overlaps: 70,000 bytes from page 0 reach into page 17, which
  // begins at 69,632. Even from page 128 they end within the pool of 1 MiB.
  return pool_ + kPageBytes * choose_.Pick({0, 1, 2, 4, 16, 17, 64, 128});
}

// 0 and 0x2D0 fill half of the list, so that targets often share a base.
uint32_t FrameWriter::EdramBase() { return choose_.Pick({0, 0x2D0, 0, 0x2D0, 1, 4, 0x5A0, 0xFFF}); }

test::Rect FrameWriter::Rect() {
  const auto number = [this](uint32_t limit) {
    return static_cast<int32_t>(choose_.Number(limit));
  };
  // Half are plain. The others may be empty, turned round or negative, as no corner is held
  // against another.
  if (!choose_.OneIn(2)) return {0, 0, choose_.Pick<int32_t>({64, 32, 1280}), 64};
  return {number(32), number(32), number(128), number(128)};
}

}  // namespace sarn::fuzz
