/*
 * Carries each packet through one of two slots that take turns, so the CPU can record one frame
 * while the GPU draws another. A frame goes out as two lists: the backend's drawing first, then,
 * once a window image has been acquired, the list that composes onto it. What the GPU leaves
 * behind (time stamps, pictures) is collected when the slot is next waited for, or at once for a
 * screenshot or dump. The screen calls back into RetireBoth() before its images change.
 */
#include "native/renderer/presenter.h"

#include <utility>

#include "base/environment.h"
#include "base/log.h"
#include "native/menu/menu.h"
#include "native/renderer/cvars.h"
#include "platform/threads.h"
#include "render_interface/switches.h"

namespace sarn::native {
namespace {

static_assert(kFrameSlots == 2);

// Holds for two slots only: 0 gives 1 and 1 gives 0, while a slot of 2 would wrap round to a huge
// index.
uint32_t OtherSlot(uint32_t slot) { return 1 - slot; }

}  // namespace

// Members are built in the order of their declaration. The callback given to the screen uses slots
// and a grabber that do not exist yet, so the screen must not call it while it is being
// constructed.
Presenter::Presenter(rhi::RenderDevice& device, platform::Window& window,
                     BackendClient& backend_client, Requests& requests, FrameStatistics& statistics,
                     Clock& clock)
    : requests_(requests),
      statistics_(statistics),
      clock_(clock),
      bypass_backend_(EnvironmentHas("SARN_NATIVE_NO_BACKEND")),
      queue_(device.createCommandQueue(rhi::RenderCommandListType::DIRECT)),
      screen_(device, *queue_, window, clock, [this] { RetireBoth(); }),
      submitter_(clock),
      slots_{FrameSubmission(device, *queue_, submitter_),
             FrameSubmission(device, *queue_, submitter_)},
      backend_(backend_client),
      backend_ok_(StartBackend(device)),
      compositor_(backend_ok_ ? &backend_ : nullptr, clock),
      grabber_(device, backend_, requests),
      cache_file_([&device] { return rhi::GetVulkanPipelineCacheData(&device); }, clock),
      command_files_({.request_dump = [&requests] { requests.dump.Raise(); },
                      .toggle_menu = menu::OnEscape,
                      .set_in_menu = menu::TestSet,
                      .set_diag_mode = SetDiagMode}) {
  if (!device.getCapabilities().timestamps) statistics_.LeaveOutGpuTimes();
}

Presenter::~Presenter() {
  // The submitter still hands the GPU what it holds, so that every fence is signalled, but the
  // frame under way is not shown.
  Stop();
  submitter_.Drain();
  for (FrameSubmission& slot : slots_) slot.Wait();
}

// Runs as the initializer of `backend_ok_`, so only members declared before that one may be used.
// A failure is not fatal: Record() then yields no image and the compositor is built without a
// backend.
bool Presenter::StartBackend(rhi::RenderDevice& device) {
  menu::LoadSettings();
  screen_.Start(SARN_GET(sarn_native_vsync));
  SARN_LOG_INFO("[native] init: framebuffers created, backend init");
  const bool ok = backend_.Init(&device);
  SARN_LOG_INFO("[native] init: done");
  if (!ok) SARN_LOG_ERROR("[native] backend init failed; showing clear color only");
  return ok;
}

void Presenter::Present(const FramePacket& packet) {
  benchmark_.BeginFrame(SARN_GET(sarn_native_ab));
  if (screen_.Prepare(SARN_GET(sarn_native_vsync))) {
    // `next_slot_` moves on only when a frame is really begun. Between frames it therefore names
    // the slot that was used longest ago.
    PresentInSlot(packet, std::exchange(next_slot_, OtherSlot(next_slot_)));
  }
  benchmark_.EndFrame(clock_.Now(), last_record_ms_);
}

void Presenter::PresentInSlot(const FramePacket& packet, uint32_t slot) {
  FrameTimes times;
  const Clock::TimePoint start = clock_.Now();
  // Must come before anything is recorded, as the GPU may still be busy with this slot's earlier
  // frame.
  Retire(slot);
  times.slot_wait = MillisecondsSince(start);
  // Set only after Retire(), which credits the earlier frame's GPU time to the side stored here.
  slot_sides_[slot] = benchmark_.side();

  rhi::g_exactBarrierStages = SARN_GET(sarn_native_exact_barriers);
  rhi::g_clearLoadOps = SARN_GET(sarn_native_load_clears);
  rhi::RenderCommandList& frame_list = slots_[slot].BeginFrameList();
  if (backend_ok_) backend_.BeginFrame(slot);
  ServeCommands(packet.frame);
  const std::optional<uint32_t> descriptor = Record(packet, frame_list, times);
  const Clock::TimePoint recorded = clock_.Now();
  slots_[slot].SubmitFrameList();

  rhi::RenderCommandList& present_list = slots_[slot].BeginPresentList();
  const std::optional<Screen::Image> image = Acquire(slot, times);
  if (image) {
    if (descriptor) grabber_.Grab(present_list, slot, packet.frame, *descriptor);
    grabber_.ServeReplayRequest(packet.frame);
    compositor_.Compose(present_list, *image, screen_.format(), descriptor);
  }
  // Reached without an image too, so that the backend's frame is closed and the slot's second list
  // is submitted either way.
  if (backend_ok_) backend_.EndFrame(slot);
  slots_[slot].SubmitPresentList(screen_, image);
  times.submit = MillisecondsSince(recorded);

  if (image) Account(packet.frame, times);
  if (grabber_.HasScreenshot(slot) || (backend_ok_ && backend_.Dumping())) FinishAtOnce(slot);
}

// Command files go first, since one of them may raise the very dump request that is taken below.
// All of it precedes Record(), so a dump can cover this frame.
void Presenter::ServeCommands(uint64_t guest_frame) {
  command_files_.Process(guest_frame);
  if (!backend_ok_) return;
  if (requests_.dump.Take()) dump_trigger_.Request(guest_frame);
  if (dump_trigger_.IsDue(guest_frame)) backend_.RequestDump();
}

std::optional<uint32_t> Presenter::Record(const FramePacket& packet, rhi::RenderCommandList& list,
                                          FrameTimes& times) {
  if (!backend_ok_ || bypass_backend_) return std::nullopt;
  const Clock::TimePoint start = clock_.Now();
  const bool deferring = SARN_GET(sarn_native_record_thread);
  if (deferring) {
    // Made when the setting is first on and then kept, so switching it off and on again starts no
    // second one.
    if (!deferred_) {
      deferred_ = std::make_unique<DeferredCommandList>(platform::PinToUpperProcessors);
    }
    deferred_->Begin(&list);
  }
  uint32_t descriptor = 0;
  const bool has_image = backend_.Execute(packet, deferring ? deferred_.get() : &list, &descriptor);
  // The list is submitted soon after this method returns, so the deferred recording has to be
  // finished here. The wait counts towards `times.record` as well.
  if (deferring) times.record_thread_wait = deferred_->Finish();
  times.record = MillisecondsSince(start);
  return has_image ? std::optional(descriptor) : std::nullopt;
}

std::optional<Screen::Image> Presenter::Acquire(uint32_t slot, FrameTimes& times) {
  const Clock::TimePoint start = clock_.Now();
  // Screen::Acquire() blocks with the chain's mutex held, and Screen::Present() needs that mutex.
  // Were the other frame's present still to come, it could not free the image being waited for.
  slots_[OtherSlot(slot)].WaitForPresent();
  times.present_wait = MillisecondsSince(start);
  const std::optional<Screen::Image> image = screen_.Acquire(slot);
  // Counted from the same start as the present wait and so includes it: 2 ms for the present and 3
  // ms more for the image give 2 and 5.
  times.acquire = MillisecondsSince(start);
  return image;
}

void Presenter::Account(uint64_t guest_frame, const FrameTimes& times) {
  last_record_ms_ = times.record;
  const auto stats = backend_ok_ ? std::optional(backend_.LastStats()) : std::nullopt;
  statistics_.AddFrame(guest_frame, clock_.Now(), times, stats);
  // Without the backend there are no statistics, and the pipeline cache is not saved.
  if (stats) cache_file_.MaybeSave(stats->new_pipelines);
}

void Presenter::Retire(uint32_t slot) {
  if (slots_[slot].Wait()) Complete(slot);
}

// Older frame first: with `next_slot_` at 1, slot 0 was used last, so slot 1 is retired before it.
void Presenter::RetireBoth() {
  Retire(next_slot_);
  Retire(OtherSlot(next_slot_));
}

// Gives up the overlap of frames for this once, so that the dump and the picture are written now
// and not when the slot comes round again.
void Presenter::FinishAtOnce(uint32_t slot) {
  // The older frame first, or its write-backs would later land on top of this one's.
  Retire(OtherSlot(slot));
  slots_[slot].Wait();
  backend_.WriteDump();
  Complete(slot);
}

// The GPU must be done with the slot. A benchmark time is added only if the time stamps were
// readable and the statistics made a duration of them.
void Presenter::Complete(uint32_t slot) {
  if (const std::optional<GpuSpan> span = slots_[slot].ReadTimestamps()) {
    if (const std::optional<double> ms = statistics_.AddGpuSpan(*span)) {
      benchmark_.AddGpuTime(slot_sides_[slot], *ms);
    }
  }
  if (backend_ok_) backend_.FrameComplete(slot);
  grabber_.Deliver(slot, slot_sides_[slot]);
}

// The deferred list's time is absent until that list has been made, and is reported from then on
// even while the setting is off.
void Presenter::ReportStatistics(uint64_t packets, uint64_t guest_frame, uint64_t dropped) {
  statistics_.Report({packets, guest_frame, dropped, submitter_.TakeBusyMs(),
                      deferred_ ? std::optional(deferred_->TakeBusyMs()) : std::nullopt});
}

}  // namespace sarn::native
