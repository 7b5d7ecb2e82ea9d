/*
 * Pairs the serial of each query's newest end issue with that of its newest result, under one
 * mutex. IssueEnd creates the entry and hands out the serial that Publish must bring back; Answer
 * only looks at what is there and never waits for a result.
 */
#include "native/capture/query_tracker.h"

#include <algorithm>

#include "base/log.h"

namespace sarn::native {
namespace {

constexpr uint64_t kFramesBeforeFallBack = 9;

}  // namespace

uint32_t QueryTracker::IssueEnd(uint32_t query, uint64_t frame) {
  std::lock_guard lock(mutex_);
  QueryState& state = queries_[query];
  state.issue_frame = frame;
  ++stats_.issued;
  // Serials start at 1, which leaves `published` == 0 to mean that no result has come yet.
  return ++state.issued;
}

void QueryTracker::Publish(uint32_t query, uint32_t serial, uint64_t samples) {
  std::lock_guard lock(mutex_);
  const auto found = queries_.find(query);
  if (found == queries_.end() || serial < found->second.published) return;
  found->second.published = serial;
  // Saturates: cut to 32 bits, a count of 2^32 would read as 0, a fully hidden object.
  found->second.result = static_cast<uint32_t>(std::min<uint64_t>(samples, UINT32_MAX));
}

QueryAnswer QueryTracker::Answer(uint32_t query, uint64_t frame) {
  std::lock_guard lock(mutex_);
  const auto found = queries_.find(query);
  if (found == queries_.end()) return {};
  const QueryState& state = found->second;
  if (state.published != 0) {
    ++(state.published == state.issued ? stats_.native : stats_.old);
    return {QueryAnswer::Kind::kReady, state.result};
  }
  // Issued at frame 100, a query is not ready up to frame 108 and falls back from 109. Each new
  // issue restarts the wait.
  if (frame < state.issue_frame + kFramesBeforeFallBack) {
    ++stats_.not_ready;
    return {QueryAnswer::Kind::kNotReady};
  }
  ++stats_.fell_back;
  return {};
}

void QueryTracker::LogStatistics() {
  std::lock_guard lock(mutex_);
  if (stats_.issued == 0) return;
  SARN_LOG_INFO(
      "[native] occlusion queries per 300 frames: {} issued, results {} native, {} a few frames "
      "old, {} not ready yet, {} fell back to the command processor ({} query objects)",
      stats_.issued, stats_.native, stats_.old, stats_.not_ready, stats_.fell_back,
      queries_.size());
  stats_ = {};
}

}  // namespace sarn::native
