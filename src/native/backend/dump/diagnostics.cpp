/*
 * Connects the hooks of a frame to a draw filter and a dump recorder. StartFrame comes first: it
 * asks the schedule whether this frame is dumped, restarts the recorder if so, and attaches the
 * observer when a dump or the filter needs it. From then on the recording hooks pass draws,
 * clears, resolves and queries to the recorder while dumping_ is set, whereas Drops and DiagFor
 * ask the filter in either case. WriteDump finally has the recorder store what it gathered.
 */
#include "native/backend/dump/diagnostics.h"

#include "native/backend/dump/command_text.h"
#include "native/backend/dump/draw_filter.h"
#include "native/backend/dump/dump_recorder.h"
#include "native/backend/dump/dump_schedule.h"

namespace sarn::native {
namespace {

// The recording hooks share dumping_, which StartFrame sets and which holds until the next
// StartFrame. They have to test it because the observer may be attached for the filter's sake
// alone, in a frame for which the recorder was not restarted.
class Diagnostics final : public FrameObserver {
 public:
  Diagnostics(rhi::RenderDevice& device, ImageFactory& images, RenderPasses& passes,
              const ResolvedTextures& resolved, const TextureCache& texture_cache,
              Overlays& overlays, OcclusionQueries& queries)
      : recorder_(device, images, passes, resolved, texture_cache, overlays, queries) {}

  void StartFrame(Frame& frame, const FramePacket& packet, bool dump_requested) override {
    // NextFrame counts a frame off the schedule, so it is called once per frame and its answer is
    // kept, for the hooks in dumping_ and for other code in the frame.
    frame.dumping = dumping_ = schedule_.NextFrame(packet.frame, dump_requested);
    // Has to come before the first hook of the frame: it drops the previous dump's data and
    // creates the file batch that BeforeDraw uses.
    if (dumping_) recorder_.Start(packet.frame);
    // Asked once a frame, so that a mode or a skip list set meanwhile acts from the next frame;
    // asking at every draw would cost the draw path when no diagnostic is on.
    if (dumping_ || filter_.IsActive()) frame.observer = this;
  }
  // Does not look at dumping_. The recorder needs the file batch that its Start creates, so call
  // this only once a dump was started.
  void WriteDump() override { recorder_.Write(PhysicalMemory::OfRuntime()); }

  bool Drops(const DrawCommand& draw) override { return filter_.Drops(draw.vs_hash, draw.ps_hash); }
  DiagMode DiagFor(const DrawCommand& draw) override {
    return filter_.DiagFor(draw.vs_hash, draw.ps_hash);
  }

  // A draw is recorded in two halves: its text, constants and the depth it meets are taken before
  // it, its colour targets after it.
  void OnDrawPrepared(Frame& frame, const PreparedDraw& draw) override {
    if (dumping_) recorder_.BeforeDraw(frame, draw);
  }
  void OnDrawRecorded(Frame& frame, const PreparedDraw& draw) override {
    if (dumping_) recorder_.AfterDraw(frame, draw);
  }
  void OnClear(Frame&, const ClearCommand& clear, xenos_regs::RegisterImage regs) override {
    if (dumping_) recorder_.AddLines(ClearLines(clear, regs));
  }
  void OnResolveSkipped(Frame&, const ResolveCommand& resolve,
                        const ResolvedShape& destination) override {
    if (dumping_) recorder_.AddLines(SkippedResolveLine(resolve, destination));
  }
  void BeforeResolve(Frame& frame, const ResolvePlan& plan) override {
    if (dumping_) recorder_.BeforeResolve(frame, plan);
  }
  void AfterResolve(Frame& frame, const ResolvePlan& plan) override {
    if (dumping_) recorder_.AfterResolve(frame, plan);
  }
  void OnDepthPack(Frame& frame, ResolvedTexture& pack) override {
    if (dumping_) recorder_.AddDepthPack(frame, pack);
  }
  void OnResolvedMemory(Frame& frame, uint32_t address, const rhi::RenderBuffer& buffer,
                        uint64_t bytes) override {
    if (dumping_) recorder_.AddMemory(frame, address, buffer, bytes);
  }
  void OnQuery(const QueryCommand& query) override {
    if (dumping_) recorder_.AddLines(QueryLine(query));
  }
  void OnPresented(Frame& frame, const ResolvedTexture& texture) override {
    if (dumping_) recorder_.AddPresented(frame, texture);
  }

 private:
  const DrawFilter filter_;
  DumpSchedule schedule_;
  DumpRecorder recorder_;
  bool dumping_ = false;
};

}  // namespace

std::unique_ptr<FrameObserver> CreateDiagnostics(rhi::RenderDevice& device, ImageFactory& images,
                                                 RenderPasses& passes,
                                                 const ResolvedTextures& resolved,
                                                 const TextureCache& texture_cache,
                                                 Overlays& overlays, OcclusionQueries& queries) {
  return std::make_unique<Diagnostics>(device, images, passes, resolved, texture_cache, overlays,
                                       queries);
}

}  // namespace sarn::native
