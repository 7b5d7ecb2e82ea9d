/*
 * Builds one DrawCommand from the guest device's state, falling back on DeviceShadow where the
 * device has no object. Record() makes room in the arena once, adds the draw and fills it in a
 * fixed order: elements decide which streams are read unchecked, and shaders decide which
 * constants are stored. Constant blocks that match the previous draw's are shared by offset
 * instead of copied. Decoded shaders, elements and address translations are kept between draws,
 * keyed by the guest words they came from.
 */
#include "native/capture/draw_recorder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/log.h"
#include "native/capture/statistics_period.h"

namespace sarn::native {
namespace {

// The most that one draw takes through GrowReserved(): registers, fetch constants and one constant
// block for each stage. A new kind of block must be added here, or it would be written without
// room reserved for it.
constexpr uint32_t kLargestDrawBytes =
    xenos_regs::kImageBytes + kFetchBlockBytes + 2 * kConstantBlockBytes;

// Words of the guest's buffer and declaration objects.
constexpr uint32_t kBufferAddress = 0x18;
constexpr uint32_t kBufferSize = 0x1C;
// 0x1C + 4 - 0x18 = 8 bytes, the address word and the size word together.
constexpr uint32_t kBufferWordBytes = kBufferSize + 4 - kBufferAddress;
constexpr uint32_t kDeclarationCount = 0x18;
constexpr uint32_t kDeclarationElements = 0x34;

// The two words of a buffer object, as DescribeBuffers() loads them. A size word of 0x402 gives
// endian 2 and 0x100 units of 4 bytes, so 1024 bytes.
struct VertexFetch {
  uint32_t address_word;
  uint32_t size_word;
  uint32_t Address() const { return 4 * Bits<2, 30>(address_word); }
  uint32_t Endian() const { return Bits<0, 2>(size_word); }
  uint32_t Size() const { return 4 * Bits<2, 24>(size_word); }
};

void DescribeTargets(const GuestDevice& device, DrawCommand& draw) {
  for (uint32_t i = 0; i < xenos_regs::kColorTargets; ++i) {
    draw.rt_surface[i] = device.ColorSurface(i);
  }
  draw.depth_surface = device.DepthSurface();
}

// The shadow can still say "depth only" for a draw that shades and writes colour; the copy says
// what the draw does.
uint32_t StoreRegisters(ByteArena& arena, const GuestDevice& device, bool has_pixel_shader) {
  using xenos_regs::EdramMode;
  const uint32_t offset = arena.size();
  const xenos_regs::RegisterImage registers = device.Registers();
  uint8_t* copy = arena.GrowReserved(xenos_regs::kImageBytes);
  // Not memcpy(), which GCC makes a string move, slow to start, for a size that it knows.
  std::copy_n(registers.bytes(), xenos_regs::kImageBytes, copy);
  // All three conditions must hold: a depth-only draw without a pixel shader, or with an empty
  // write mask, keeps its mode.
  if (registers.Edram().Mode() == EdramMode::kDepthOnly && has_pixel_shader &&
      registers.WriteMask().AllTargets() != 0) {
    // Only the arena's copy is changed, and in big-endian order like the rest of the image.
    StoreBig<uint32_t>(copy + xenos_regs::kEdramMode.offset,
                       registers.Edram().WithMode(EdramMode::kColorAndDepth).word);
  }
  return offset;
}

size_t OffsetOf(ConstantUse::Run run) { return size_t{run.start} * kFloatConstantBytes; }
size_t BytesOf(ConstantUse::Run run) { return size_t{run.count} * kFloatConstantBytes; }

// Both pointers stand at constant 0. Gaps between the runs are not compared, because the shader
// does not read them and stored slots leave them unwritten.
bool SameConstants(const ConstantUse& use, const uint8_t* a, const uint8_t* b) {
  return std::ranges::all_of(use.runs, [&](ConstantUse::Run run) {
    return std::memcmp(a + OffsetOf(run), b + OffsetOf(run), BytesOf(run)) == 0;
  });
}

// As bits.
uint32_t NamedStreams(std::span<const VertexElement> elements) {
  uint32_t streams = 0;
  for (const VertexElement& element : elements) {
    // The stream number comes from guest memory; one beyond the last stream has no bit and is
    // passed over.
    if (element.stream < kMaxStreams) streams |= 1u << element.stream;
  }
  return streams;
}

}  // namespace

// Without elements nothing is known about what the draw reads, so no stream is called unread. With
// 16 streams, elements that name 0 and 2 give 0xFFFF & ~0x5 = 0xFFFA.
uint32_t UnreadStreams(std::span<const VertexElement> elements) {
  constexpr uint32_t kAllStreams = (1u << kMaxStreams) - 1;
  return elements.empty() ? 0 : kAllStreams & ~NamedStreams(elements);
}

// The helpers of Record() are inlined into it: at every draw, their calls came to a tenth of its
// instructions.

[[gnu::always_inline]] inline void DrawRecorder::DescribeShaders(const GuestDevice& device,
                                                                 DrawCommand& draw) {
  const uint32_t vertex_object = device.VertexShader();
  const ShaderWords words = {vertex_object ? vertex_object : shadow_.vertex_shader,
                             device.PixelShader(), shaders_.generation()};
  // The registry's generation is part of the key, so a change in it repeats the lookup even when
  // both objects stay the same.
  if (words != last_shaders_.words) {
    // Stands in for a missing pixel shader. Its constants point to an empty use, because the code
    // below follows that pointer without a test.
    const ShaderInfo none = {.constants = &ConstantUse::None()};
    last_shaders_ = {words, shaders_.Find(words.vertex),
                     words.pixel != 0 ? shaders_.Find(words.pixel) : none};
  }
  const auto& [_, vertex, pixel] = last_shaders_;
  draw.vs_hash = vertex.hash;
  draw.vs_constants = vertex.constants;
  draw.ps_hash = pixel.hash;
  draw.ps_ucode_hash = pixel.ucode_hash;
  draw.ps_constants = pixel.constants;
  draw.vs_const_count = static_cast<uint16_t>(draw.vs_constants->count);
  draw.ps_const_count = static_cast<uint16_t>(draw.ps_constants->count);
}

[[gnu::always_inline]] inline void DrawRecorder::DescribeBuffers(const GuestDevice& device,
                                                                 DrawCommand& draw) {
  const GuestSpace& memory = device.memory();
  const auto physical = [&](BufferAddress& last, uint32_t word, uint32_t address) {
    // Each slot remembers one translation, keyed by the raw word, so a buffer that stays bound is
    // translated once.
    if (word != last.word) last = {word, translation_.ToPhysical(memory, address)};
    return last.physical;
  };
  const uint32_t indices = device.IndexBuffer() ? device.IndexBuffer() : shadow_.index_buffer;
  // A buffer object is small: its words are read from one translation of its address.
  if (draw.indexed && indices != 0) {
    const uint8_t* object = memory.At(indices);
    const uint32_t address = LoadBig<uint32_t>(object + kBufferAddress);
    draw.index32 = Bit<31>(LoadBig<uint32_t>(object));
    draw.ib_address = physical(last_indices_, address, address);
    draw.ib_size = LoadBig<uint32_t>(object + kBufferSize);
  }
  // The game keeps the buffers of the streams that it draws from. One that it left bound may have
  // been released since: that object is read with a check, which costs a system call, and reads as
  // unbound when it fails.
  const uint32_t unchecked = last_elements_.named_streams;
  // Visits the set bits from the lowest up, clearing each in turn: 0b1001 gives streams 0 and 3.
  for (uint32_t bound = shadow_.bound_streams; bound != 0; bound &= bound - 1) {
    const uint32_t i = std::countr_zero(bound);
    const StreamBinding& binding = shadow_.streams[i];
    if ((unchecked >> i & 1) == 0 &&
        memory.Readable(binding.buffer + kBufferAddress, kBufferWordBytes).size() !=
            kBufferWordBytes) {
      continue;
    }
    const uint8_t* object = memory.At(binding.buffer);
    const VertexFetch fetch{LoadBig<uint32_t>(object + kBufferAddress),
                            LoadBig<uint32_t>(object + kBufferSize)};
    draw.streams[i] = {physical(last_streams_[i], fetch.address_word, fetch.Address()),
                       fetch.Size(), binding.offset, binding.stride, fetch.Endian()};
  }
}

[[gnu::always_inline]] inline const DrawRecorder::Elements& DrawRecorder::DescribeElements(
    const GuestDevice& device) {
  const uint32_t object = device.Declaration();
  if (object == 0) {
    // Forgets the last declaration, so that its elements and stream masks do not pass to a draw
    // that has none.
    if (last_elements_.words.declaration != 0) last_elements_ = {};
    return last_elements_;
  }
  const uint8_t* declaration = device.memory().At(object);
  // The count is guest data; the cap keeps the comparison and the copy below within the cached
  // arrays.
  const uint32_t count =
      std::min(LoadBig<uint32_t>(declaration + kDeclarationCount), kMaxVertexElements);
  const uint8_t* guest_elements = declaration + kDeclarationElements;
  const size_t bytes = count * kGuestElementBytes;
  ElementWords& words = last_elements_.words;
  // The content is compared as well as the address, since an object can change its elements while
  // keeping its address.
  if (object != words.declaration || count != words.count ||
      std::memcmp(guest_elements, words.elements.data(), bytes) != 0) {
    words.declaration = object;
    words.count = count;
    std::memcpy(words.elements.data(), guest_elements, bytes);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* element = guest_elements + i * kGuestElementBytes;
      last_elements_.elements[i] = {.stream = LoadBig<uint16_t>(element),
                                    .offset = LoadBig<uint16_t>(element + 2),
                                    .type = LoadBig<uint32_t>(element + 4),
                                    .method = element[8],
                                    .usage = element[9],
                                    .usage_index = element[10]};
    }
    // Record() passes the whole array on, so what a longer declaration left behind must go: from
    // six elements to four, slots 4 and 5 are cleared.
    std::fill(last_elements_.elements.begin() + count, last_elements_.elements.end(),
              VertexElement{});
    const std::span<const VertexElement> elements(last_elements_.elements.data(), count);
    last_elements_.named_streams = NamedStreams(elements);
    last_elements_.unread_streams = UnreadStreams(elements);
  }
  return last_elements_;
}

[[gnu::always_inline]] inline void DrawRecorder::StoreConstants(FramePacket& packet,
                                                                const GuestDevice& device,
                                                                const DrawCommand* previous,
                                                                DrawCommand& draw) {
  draw.fetch_offset = StoreFetchConstants(packet.arena, device.FetchConstants(),
                                          previous ? &previous->fetch_offset : nullptr);
  draw.vs_consts_offset =
      StoreFloatConstants(packet.arena, device, ShaderStage::kVertex, *draw.vs_constants,
                          previous ? &previous->vs_consts_offset : nullptr);
  draw.ps_consts_offset =
      StoreFloatConstants(packet.arena, device, ShaderStage::kPixel, *draw.ps_constants,
                          previous ? &previous->ps_consts_offset : nullptr);
}

// Returns the previous draw's offset when all the bytes match. Several draws may then use one
// block, so a stored block must not be altered later for the sake of one of them.
[[gnu::always_inline]] inline uint32_t DrawRecorder::StoreFetchConstants(ByteArena& arena,
                                                                         const uint8_t* source,
                                                                         const uint32_t* previous) {
  fetch_traffic_.compared += kFetchBlockBytes;
  if (previous && std::memcmp(source, arena.data() + *previous, kFetchBlockBytes) == 0) {
    return *previous;
  }
  fetch_traffic_.copied += kFetchBlockBytes;
  const uint32_t offset = arena.size();
  std::copy_n(source, kFetchBlockBytes, arena.GrowReserved(kFetchBlockBytes));
  return offset;
}

[[gnu::always_inline]] inline uint32_t DrawRecorder::StoreFloatConstants(ByteArena& arena,
                                                                         const GuestDevice& device,
                                                                         ShaderStage stage,
                                                                         const ConstantUse& use,
                                                                         const uint32_t* previous) {
  // Both stages are given the same scratch_, so `source` must be used up before the other stage is
  // resolved.
  const uint8_t* source =
      shadow_.inline_constants.Resolve(stage, device.FloatConstants(stage), use, scratch_);
  Traffic& traffic = float_traffic_[static_cast<size_t>(stage)];
  // A slot starts at constant 0 and spans the shader's whole count, so its constants keep their
  // numbers as offsets.
  const uint32_t slot_bytes = use.count * kFloatConstantBytes;
  // The previous draw may have had a shader with fewer constants. If its slot starts at 1000 in an
  // arena of 1200 bytes, a slot of 320 would end at 1320, past the stored data, so it is not
  // shared.
  const bool may_share = previous && *previous + slot_bytes <= arena.size();
  if (use.runs.empty()) {
    // Nothing is read: any slot serves.
    if (may_share) return *previous;
    const uint32_t offset = arena.size();
    arena.GrowReserved(slot_bytes);
    return offset;
  }
  if (use.runs.size() == 1) {
    // Most shaders read one run of constants.
    const ConstantUse::Run run = use.runs.front();
    const size_t at = OffsetOf(run);
    const size_t bytes = BytesOf(run);
    traffic.compared += bytes;
    if (may_share && std::memcmp(source + at, arena.data() + *previous + at, bytes) == 0) {
      return *previous;
    }
    traffic.copied += bytes;
    const uint32_t offset = arena.size();
    // Only the run is written, at its own place in the slot. With constants of 16 bytes, a run of
    // 8 from constant 4 fills bytes 64 to 191.
    std::memcpy(arena.GrowReserved(slot_bytes) + at, source + at, bytes);
    return offset;
  }

  size_t used_bytes = 0;
  for (const ConstantUse::Run run : use.runs) used_bytes += BytesOf(run);
  traffic.compared += used_bytes;
  // Every run must match, since a slot is shared whole or not at all.
  if (may_share && SameConstants(use, source, arena.data() + *previous)) return *previous;

  traffic.copied += used_bytes;
  const uint32_t offset = arena.size();
  uint8_t* slot = arena.GrowReserved(slot_bytes);
  for (const ConstantUse::Run run : use.runs) {
    std::memcpy(slot + OffsetOf(run), source + OffsetOf(run), BytesOf(run));
  }
  return offset;
}

DrawCommand* DrawRecorder::Record(FramePacket& packet, const GuestDevice& device,
                                  const DrawCall& call) {
  // Gives up before anything is added, so a full packet stays as it was and the caller gets null.
  if (!packet.arena.HasRoom(kLargestDrawBytes)) return nullptr;
  // Once for the draw's blocks, which then need no look at the capacity each.
  packet.arena.Reserve(kLargestDrawBytes);
  // CommandBuffers compares this position with a buffer's range to tell whether the draw was
  // written into that buffer.
  const uint32_t ring_position = translation_.ToPhysical(device.memory(), device.RingPointer());
  const Elements& elements = DescribeElements(device);
  DrawCommand& draw =
      packet.AddDraw(ring_position, elements.elements, static_cast<int32_t>(elements.words.count));
  // Taken after AddDraw(), because adding a draw may move the earlier ones. The first draw of a
  // packet has nothing to share.
  const DrawCommand* previous = packet.draws.size() > 1 ? &draw - 1 : nullptr;
  draw.indexed = call.indexed;
  draw.primitive = call.primitive;
  draw.base_vertex = call.base_vertex;
  draw.start = call.start;
  draw.count = call.count;
  // Must come before the next two steps: StoreRegisters() depends on the pixel shader's hash, and
  // StoreConstants() on both shaders' constant use.
  DescribeShaders(device, draw);
  draw.regs_offset = StoreRegisters(packet.arena, device, draw.ps_hash != 0);
  StoreConstants(packet, device, previous, draw);
  DescribeBuffers(device, draw);
  DescribeTargets(device, draw);
  // Points into the packet's draws, so it is to be used before another draw is added.
  return &draw;
}

void DrawRecorder::FinishPacket(FramePacket& packet) {
  // Slots are only as long as their shader's count; the padding leaves a full constant block's
  // length after the last one.
  if (!packet.draws.empty()) packet.arena.Pad(kConstantBlockBytes);
}

void DrawRecorder::LogStatistics() {
  // Turns a period's total into whole KB per frame, rounded down: over 300 frames, 614,400,000
  // bytes give 2000.
  const auto per_frame = [](uint64_t bytes) { return bytes / (kCaptureReportFrames * 1024); };
  // Relies on the vertex stage coming before the pixel stage, as StoreFloatConstants() picks the
  // entry by the stage's value.
  const auto& [vertex, pixel] = float_traffic_;
  SARN_LOG_INFO(
      "[native] capture constants per frame (KB compared / copied): fetch {}/{} vs {}/{} ps {}/{}",
      per_frame(fetch_traffic_.compared), per_frame(fetch_traffic_.copied),
      per_frame(vertex.compared), per_frame(vertex.copied), per_frame(pixel.compared),
      per_frame(pixel.copied));
  // Cleared so that the next report covers its own period alone.
  fetch_traffic_ = {};
  float_traffic_ = {};
}

}  // namespace sarn::native
