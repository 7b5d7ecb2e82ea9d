#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quor::system {

struct AchievementEvent {
  uint32_t id = 0;
  std::string title;
};

// Thread-safe. Callbacks run on the thread that unlocks, and must not call back in.
class AchievementManager {
 public:
  using Callback = std::function<void(const AchievementEvent&)>;

  // Never 0.
  uint64_t RegisterNotificationCallback(Callback callback);
  void UnregisterCallback(uint64_t handle);
  void Unlock(const AchievementEvent& event);
  std::vector<AchievementEvent> Unlocked() const;

 private:
  mutable std::mutex mutex_;
  uint64_t last_handle_ = 0;
  std::map<uint64_t, Callback> callbacks_;
  std::vector<AchievementEvent> unlocked_;
};

}  // namespace quor::system
