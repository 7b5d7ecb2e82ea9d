#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace sarn::native {

struct QueryAnswer {
  enum class Kind { kKeepGames, kReady, kNotReady };

  Kind kind = Kind::kKeepGames;
  uint32_t samples = 0;
};

// Answers the game's occlusion queries with the native renderer's sample counts. Any thread.
class QueryTracker {
 public:
  // Returns the serial of this end issue.
  uint32_t IssueEnd(uint32_t query, uint64_t frame);
  // Ignores unknown queries, and a result older than the one already held.
  void Publish(uint32_t query, uint32_t serial, uint64_t samples);
  // An earlier issue's result serves while the newest is on its way. A query that has never had a
  // result goes back to the game after a few frames: the renderer may have stopped.
  QueryAnswer Answer(uint32_t query, uint64_t frame);

  void LogStatistics();

 private:
  struct QueryState {
    uint32_t issued = 0;
    uint32_t published = 0;
    uint32_t result = 0;
    uint64_t issue_frame = 0;
  };
  struct Statistics {
    uint32_t issued = 0;
    uint32_t native = 0;
    uint32_t old = 0;
    uint32_t not_ready = 0;
    uint32_t fell_back = 0;
  };

  std::mutex mutex_;
  std::unordered_map<uint32_t, QueryState> queries_;
  Statistics stats_;
};

}  // namespace sarn::native
