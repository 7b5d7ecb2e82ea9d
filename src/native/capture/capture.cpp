/*
 * Turns the hooked Direct3D calls into commands in packet_ and passes that packet to the consumer
 * at each swap. Most hooks start with BeginCommand(), which settles a pending indexed user draw
 * before anything else is added. A recorded draw then has its geometry protected, either by a copy
 * made at once or by one queued against the device's fence. OnSwap() closes the frame: it settles
 * command buffers, advances frame_, and hands the packet over or discards it with its queued fence
 * copies.
 */
#include "native/capture/capture.h"

#include <algorithm>

#include "base/log.h"
#include "native/capture/cvars.h"
#include "native/capture/shader_container.h"
#include "native/capture/statistics_period.h"
#include "native/packet/draw_data.h"
#include "native/packet/native_mode.h"

namespace sarn::native {
namespace {

// Words of a guest query object.
constexpr uint32_t kQueryDevice = 0;
constexpr uint32_t kQueryType = 4;
constexpr uint32_t kOcclusionQuery = 9;

// Flags 1 ends a query and flags 2 begins one; OnQueryIssue() treats 3, with both bits set, as a
// begin.
struct IssueFlags {
  uint32_t word;
  bool End() const { return Bit<0>(word); }
  bool Begin() const { return Bit<1>(word); }
};

}  // namespace

// The header declares frame_ before fences_, so frame_ is already initialized when fences_
// receives it. Keep that order.
Capture::Capture(ShaderRegistry::ConstantAnalyzer analyzer, Clock& clock)
    : shaders_(analyzer), fences_(frame_, clock) {}

bool Capture::BeginCommand() {
  // Runs before the mode is tested, so a draw opened while recording was on is still closed after
  // it goes off.
  indexed_user_draw_.Complete(packet_);
  return Active();
}

// Inlined, as is ProtectGeometry(): a draw then costs one call from the hook to the recorder.
[[gnu::always_inline]] inline DrawCommand* Capture::RecordDraw(const GuestDevice& device,
                                                               const DrawCall& call) {
  if (SARN_GET(sarn_native_pm4_scan)) pm4_scanner_.OnDraw(device);
  DrawCommand* draw = draws_.Record(packet_, device, call);
  if (draw && SARN_GET(sarn_native_dump_on_collapse)) collapse_.OnDraw(*draw, packet_);
  return draw;
}

[[gnu::always_inline]] inline void Capture::ProtectGeometry(const GuestDevice& device,
                                                            DrawCommand& draw) {
  const GuestSpace& memory = device.memory();
  if (SARN_GET(sarn_native_check_draw_data)) draw.data_hash = DrawDataHash(draw, memory.Physical());
  if (SARN_GET(sarn_native_snapshot_draws)) {
    // A stream that the draw does not read is left out: one left bound from an earlier mesh need
    // not cover this draw's vertices, and would cost it the whole copy.
    static_cast<GeometrySnapshot&>(draw) =
        CopyGeometry(WithoutStreams(draw, draws_.unread_streams()), memory.Physical(),
                     packet_.arena)
            .value_or(GeometrySnapshot{});
  } else if (SARN_GET(sarn_native_fence_copy)) {
    // RecordDraw() has just added this draw, so the last command names it. Adding another command
    // in between would queue the copy for the wrong index.
    QueueFenceCopy(device, packet_.commands.back().index, draw, draws_.unread_streams());
  }
}

[[gnu::always_inline]] inline void Capture::QueueFenceCopy(const GuestDevice& device,
                                                           uint32_t index, const DrawCommand& draw,
                                                           uint32_t unread_streams) {
  // The address is translated again only when the device's word changes. A zero word leaves the
  // last address in place.
  if (const uint32_t word = device.FenceAddress(); word != 0 && word != fence_address_word_) {
    fence_address_word_ = word;
    fence_word_.SetAddress(device.memory().ToPhysical(word));
  }
  fences_.Queue(frame_.load(), index, device.FenceValue(), draw, unread_streams);
}

void Capture::OnDraw(const GuestDevice& device, const DrawCall& call) {
  // Comes before the mode test, so the probe sees draws even while nothing is recorded.
  layout_probe_.OnDraw(call.indexed ? "drawidx" : "draw", device, frame_.load());
  if (!BeginCommand()) return;
  if (DrawCommand* draw = RecordDraw(device, call)) ProtectGeometry(device, *draw);
}

// Without its data the draw would read the bound buffers, which hold other vertices: nothing is
// recorded then.
void Capture::AfterBeginVertices(const GuestDevice& device, const DrawCall& call,
                                 const UserData& data) {
  // Comes before the tests below: if this call records nothing, OnEndVertices() must not find the
  // previous draw still open.
  user_draw_.Forget();
  if (BeginCommand() && data.vertices != 0 && RecordDraw(device, call)) {
    user_draw_.Open(packet_, device.memory(), data);
  }
}

void Capture::AfterBeginIndexedVertices(const GuestDevice& device, const DrawCall& call,
                                        const UserData& data) {
  // BeginCommand() has already completed the previous indexed draw, so no Forget() is needed here.
  if (BeginCommand() && data.vertices != 0 && data.indices != 0 && RecordDraw(device, call)) {
    indexed_user_draw_.Open(packet_, device.memory(), data);
  }
}

void Capture::OnClear(const GuestDevice& device) {
  // The result is ignored on purpose: BeforeGameClears() runs in every mode, and only AfterClear()
  // depends on it.
  BeginCommand();
  clears_.BeforeGameClears(device);
}

void Capture::AfterClear(const GuestDevice& device, const ClearCall& call) {
  if (Active()) clears_.Record(packet_, device, call);
}

void Capture::OnResolve(const GuestDevice& device, const ResolveCall& call) {
  if (BeginCommand()) RecordResolve(packet_, device, call);
}

void Capture::OnQueryIssue(const GuestSpace& memory, uint32_t query, uint32_t flags) {
  if (!BeginCommand() || query == 0 || memory.Load(query + kQueryType) != kOcclusionQuery) return;
  const IssueFlags issue{flags};
  if (!issue.Begin() && !issue.End()) return;
  // Only an end takes a serial, by which PublishQueryResult() later names it; a begin carries 0.
  const uint32_t serial = issue.Begin() ? 0 : queries_.IssueEnd(query, frame_.load());
  // Nothing vouches for the device that a query names.
  const uint32_t device = memory.Load(query + kQueryDevice);
  // An unreadable device counts as ring pointer 0 and the query is still recorded. The position
  // decides whether CommandBuffers moves the command into a recorded buffer.
  const uint32_t ring = memory.TryLoad(device + GuestDevice::kRingPointerWord).value_or(0);
  packet_.Add(QueryCommand{query, serial, issue.Begin()}, memory.ToPhysical(ring));
}

void Capture::AfterCommandBufferRun(const GuestDevice& device, uint32_t ring_before) {
  const uint32_t ring_after = device.RingPointer();
  // A run that wrapped around the ring is not followed.
  if (!BeginCommand() || ring_before == 0 || ring_after <= ring_before) return;
  const uint32_t bytes = ring_after - ring_before;
  if (bytes > CommandBuffers::kMaxRunBytes) return;
  // OnRun() takes commands out of packet_ but leaves their draws, so the draws from this index on
  // are the replayed ones.
  const size_t first_replayed = packet_.draws.size();
  command_buffers_.OnRun({device.memory().At(ring_before), bytes}, packet_);
  // The replayed draws read guest memory when they are drawn, as any other draw does.
  if (SARN_GET(sarn_native_snapshot_draws) || !SARN_GET(sarn_native_fence_copy)) return;
  for (size_t i = first_replayed; i < packet_.draws.size(); ++i) {
    const DrawCommand& draw = packet_.draws[i];
    if (!draw.inline_data) {
      // The streams are worked out from the draw's own elements, because draws_.unread_streams()
      // describes the last draw that was recorded directly.
      QueueFenceCopy(device, static_cast<uint32_t>(i), draw, UnreadStreams(draw.Elements()));
    }
  }
}

void Capture::AfterCreateShader(const GuestSpace& memory, ShaderStage stage, uint32_t container,
                                uint32_t object) {
  if (container == 0 || object == 0) return;
  const std::span<const uint8_t> bytes = ContainerAt(memory, container);
  if (bytes.empty()) return;
  const uint64_t hash = shaders_.Register(object, stage, bytes);
  // Loaded once, so that the test and the call use the same pointer even if Attach() runs on
  // another thread.
  if (PacketConsumer* consumer = consumer_.load()) consumer->OnShaderCreated(bytes, hash, stage);
  shader_diagnostics_.OnCreated(memory, {object, stage, hash, bytes});
}

void Capture::OnSwap(uint32_t front_buffer) {
  const bool active = BeginCommand();
  user_draw_.Forget();
  command_buffers_.Settle(packet_);
  if ((frame_.load() + 1) % kCaptureReportFrames == 0) LogStatistics();
  // The packet keeps the old number, while queries answered from here on already see the next
  // frame.
  const uint64_t frame = frame_++;
  collapse_.OnSwap(frame);
  if (active) {
    packet_.frame = frame;
    packet_.front_buffer = front_buffer;
    DrawRecorder::FinishPacket(packet_);
    LogPacketSizes();
    HandOver();
  } else if (!packet_.commands.empty() || !packet_.draws.empty()) {
    // The renderer was switched off in the middle of this frame.
    Discard(frame);
  }
}

void Capture::HandOver() {
  // Read first, since Submit() may move packet_ away before Discard() needs the number.
  const uint64_t frame = packet_.frame;
  PacketConsumer* consumer = consumer_.load();
  if (!consumer) return Discard(frame);
  if (ModeIsOn()) consumer->NoteGuestSwap(frame);
  if (!consumer->Submit(std::move(packet_))) Discard(frame);
  packet_ = consumer->TakeSpare();
}

// Queued fence copies name draws by their index in this packet, so they are dropped together with
// it.
void Capture::Discard(uint64_t frame) {
  packet_.Clear();
  fences_.DropFrame(frame);
}

void Capture::OnProcessorSwap(const PhysicalMemory& memory) {
  // Comes before the wait, so that a fence word held back is not kept back for the length of the
  // wait.
  fence_word_.Flush(memory);
  if (PacketConsumer* consumer = consumer_.load()) consumer->WaitForGuestSwap();
}

void Capture::LogStatistics() {
  queries_.LogStatistics();
  draws_.LogStatistics();
  command_buffers_.LogStatistics();
}

void Capture::LogPacketSizes() {
  largest_arena_ = std::max(largest_arena_, packet_.arena.size());
  most_draws_ = std::max(most_draws_, packet_.draws.size());
  // Only recorded frames get here. If the frame due to report was not recorded, the maxima run on
  // to the next multiple.
  if (packet_.frame % kCaptureReportFrames != 0) return;
  SARN_LOG_INFO("[native] packets per 300 frames: largest {} KB, most draws {}",
                largest_arena_ / 1024, most_draws_);
  largest_arena_ = 0;
  most_draws_ = 0;
}

}  // namespace sarn::native
