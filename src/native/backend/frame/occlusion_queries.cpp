/*
 * Turns begin and end commands into GPU queries and publishes their results once the slot's frame
 * is done. A query's position in the slot's pending list is also its index in the pool, which ties
 * Query(), EndOpenQuery() and Collect() together. Collect() must empty a slot before the slot is
 * used again.
 */
#include "native/backend/frame/occlusion_queries.h"

#include <utility>

#include "native/backend/frame/frame_observer.h"

namespace sarn::native {
namespace {

constexpr uint32_t kQueries = 1024;

}  // namespace

OcclusionQueries::OcclusionQueries(const DeviceObjects& objects)
    : pixel_area_(objects.render_scale * objects.render_scale) {
  if (!objects.native_on) return;
  for (Slot& slot : slots_) slot.pool = objects.device.createOcclusionQueryPool(kQueries);
}

void OcclusionQueries::Query(Frame& frame, const QueryCommand& command) {
  Slot& slot = slots_[frame.slot];
  if (!rhi::IsValid(slot.pool.get())) return;
  if (frame.observer) frame.observer->OnQuery(command);

  if (!command.begin) {
    // An end that does not match the open query is ignored.
    if (!open_ || slot.pending.back().query != command.query) return;
    slot.pending.back().serial = command.serial;
    return EndOpenQuery(frame);
  }
  // A query cut short by the next begin keeps serial 0, so it is never published.
  EndOpenQuery(frame);
  const auto index = static_cast<uint32_t>(slot.pending.size());
  // With the pool full, nothing is opened, and the matching end is then ignored too.
  if (index == kQueries) return;
  if (index == 0) frame.list.resetQueryPool(slot.pool.get(), 0, kQueries);
  frame.list.beginOcclusionQuery(slot.pool.get(), index);
  slot.pending.push_back({command.query});
  open_ = true;
}

void OcclusionQueries::Collect(uint32_t slot_index, BackendClient& client) {
  Slot& slot = slots_[slot_index];
  if (slot.pending.empty()) return;
  // Counts unpublished queries as well, so that results and pending entries share indices.
  slot.pool->queryFirstResults(static_cast<uint32_t>(slot.pending.size()));
  const uint64_t* samples = slot.pool->getResults();
  for (size_t i = 0; i < slot.pending.size(); ++i) {
    if (slot.pending[i].serial == 0) continue;
    // At a render scale of 0.5 the area is 0.25, so 100 host samples are published as 400.
    client.PublishQueryResult(slot.pending[i].query, slot.pending[i].serial,
                              static_cast<uint64_t>(static_cast<double>(samples[i]) / pixel_area_));
  }
  slot.pending.clear();
}

void OcclusionQueries::EndOpenQuery(Frame& frame) {
  if (!std::exchange(open_, false)) return;
  const Slot& slot = slots_[frame.slot];
  frame.list.endOcclusionQuery(slot.pool.get(), static_cast<uint32_t>(slot.pending.size() - 1));
}

}  // namespace sarn::native
