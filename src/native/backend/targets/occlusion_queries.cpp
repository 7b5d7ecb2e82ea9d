/*
 * Each frame slot has a pool and a list of counts, and a count's place in the list is its query
 * index in the pool. One query of the game may be split over several counts, which Collect() adds
 * up again before it empties the list for the slot's next use.
 */
#include "native/backend/targets/occlusion_queries.h"

#include <string_view>
#include <utility>

#include "native/backend/frame/frame_observer.h"

namespace sarn::native {
namespace {

constexpr uint32_t kQueries = 1024;
constexpr std::string_view kPassReason = "occlusion query";

}  // namespace

OcclusionQueries::OcclusionQueries(const DeviceObjects& objects, RenderPasses& passes)
    : passes_(passes) {
  if (!objects.native_on) return;
  for (Slot& slot : slots_) slot.pool = objects.device.createOcclusionQueryPool(kQueries);
}

void OcclusionQueries::Query(Frame& frame, const QueryCommand& command) {
  Slot& slot = slots_[frame.slot];
  if (!rhi::IsValid(slot.pool.get())) return;
  if (frame.observer) frame.observer->OnQuery(command);

  if (command.begin) {
    // A query that is still running is cut off here; its serial stays 0, so it is not published.
    EndCount(frame);
    BeginCount(frame, {command.query});
  } else if (frame.counting && slot.counts.back().query == command.query) {
    slot.counts.back().serial = command.serial;
    EndCount(frame);
  }
}

void OcclusionQueries::Collect(uint32_t slot_index, BackendClient& client) {
  Slot& slot = slots_[slot_index];
  if (slot.counts.empty()) return;
  slot.pool->queryFirstResults(static_cast<uint32_t>(slot.counts.size()));
  const uint64_t* result = slot.pool->getResults();
  double samples = 0;
  for (const Count& count : slot.counts) {
    const double part = static_cast<double>(*result++);
    // A first part of 400 samples at area 4 gives 100, and a resumed part of 50 at area 1 makes it
    // 150. An area of 0 means that no pass began, and avoids the division.
    samples =
        (count.resumed ? samples : 0) + (count.pixel_area != 0 ? part / count.pixel_area : part);
    // The sum is kept, as a resumed count may follow.
    if (count.serial == 0) continue;
    client.PublishQueryResult(count.query, count.serial, static_cast<uint64_t>(samples));
  }
  slot.counts.clear();
}

void OcclusionQueries::BeginCount(Frame& frame, const Count& count) {
  Slot& slot = slots_[frame.slot];
  const auto index = static_cast<uint32_t>(slot.counts.size());
  // When the pool is full, `counting` stays null, so the matching end does nothing.
  if (index == kQueries) return;
  passes_.EndPass(frame, kPassReason);
  // The first count of a frame resets the whole pool, after the pass has ended.
  if (index == 0) frame.list.resetQueryPool(slot.pool.get(), 0, kQueries);
  frame.list.beginOcclusionQuery(slot.pool.get(), index);
  slot.counts.push_back(count);
  frame.counting = this;
}

bool OcclusionQueries::EndCount(Frame& frame) {
  if (!std::exchange(frame.counting, nullptr)) return false;
  const Slot& slot = slots_[frame.slot];
  passes_.EndPass(frame, kPassReason);
  frame.list.endOcclusionQuery(slot.pool.get(), static_cast<uint32_t>(slot.counts.size() - 1));
  return true;
}

void OcclusionQueries::PassBegins(Frame& frame, float scale) {
  const float pixel_area = scale * scale;
  Count& count = slots_[frame.slot].counts.back();
  if (count.pixel_area == 0) count.pixel_area = pixel_area;
  // The same area goes on in the same count; another one needs a count of its own, because
  // Collect() divides each by a single area.
  if (count.pixel_area == pixel_area) return;
  const uint32_t query = count.query;
  EndCount(frame);
  BeginCount(frame, {.query = query, .resumed = true, .pixel_area = pixel_area});
}

}  // namespace sarn::native
