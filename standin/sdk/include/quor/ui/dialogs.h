// The run time's overlays. UI thread only, except where noted.
#pragma once

#include <quor/system/achievements.h>
#include <quor/ui/imgui_drawer.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quor {
class Runtime;

namespace ui {

struct FrameStats {
  double frames_per_second = 0;
  double frame_milliseconds = 0;
};

class DebugOverlayDialog final : public ImGuiDialog {
 public:
  using StatsSource = std::function<FrameStats()>;

  DebugOverlayDialog(ImGuiDrawer* drawer, StatsSource source)
      : ImGuiDialog(drawer), source_(std::move(source)) {}
  void SetStatsSource(StatsSource source) { source_ = std::move(source); }
  void OnDraw(ImGuiIO& io) override;

 private:
  // Held for the dialog's whole life, so whatever the callable captures by reference must outlive
  // the dialog or be replaced first through SetStatsSource.
  StatsSource source_;
};

class LogHistory {
 public:
  struct Entry {
    // 2 is info, on a scale that runs from 0 for trace to 6 for off.
    uint32_t level = 2;  // spdlog's value.
    std::string logger;
    std::string line;
  };

  virtual ~LogHistory() = default;
  // Oldest first.
  virtual std::vector<Entry> Entries() const = 0;
};

class ConsoleDialog final : public ImGuiDialog {
 public:
  ConsoleDialog(ImGuiDrawer* drawer, std::shared_ptr<LogHistory> history)
      : ImGuiDialog(drawer), history_(std::move(history)) {}
  void OnDraw(ImGuiIO& io) override;

 private:
  // Shared ownership keeps the history alive while the dialog exists, even after its creator lets
  // go of it.
  std::shared_ptr<LogHistory> history_;
};

class SettingsDialog final : public ImGuiDialog {
 public:
  SettingsDialog(ImGuiDrawer* drawer, std::filesystem::path config_file)
      : ImGuiDialog(drawer), config_file_(std::move(config_file)) {}
  void OnDraw(ImGuiIO& io) override;

 private:
  std::filesystem::path config_file_;
};

class AchievementsOverlayDialog final : public ImGuiDialog {
 public:
  AchievementsOverlayDialog(ImGuiDrawer* drawer, ImmediateDrawer*, Runtime*,
                            system::AchievementManager* achievements)
      : ImGuiDialog(drawer), achievements_(achievements) {}
  void OnDraw(ImGuiIO& io) override;

 private:
  // Not owned. A manager that belongs to a KernelState dies with it, so the dialog must be
  // destroyed before that kernel state.
  system::AchievementManager* achievements_;
};

class AchievementNotificationDialog : public ImGuiDialog {
 public:
  using ImGuiDialog::ImGuiDialog;
  // Any thread.
  virtual void Push(const system::AchievementEvent& event) = 0;
};

class AchievementToastDialog final : public AchievementNotificationDialog {
 public:
  AchievementToastDialog(ImGuiDrawer* drawer, ImmediateDrawer*, Runtime*)
      : AchievementNotificationDialog(drawer) {}
  void Push(const system::AchievementEvent& event) override;
  void OnDraw(ImGuiIO& io) override;

 private:
  // Push may come from a guest thread that unlocks an achievement while OnDraw runs on the UI
  // thread, so both touch the two fields below.
  std::mutex mutex_;
  // There is room for one title only, so toasts cannot queue up here.
  std::string title_;
  // A steady clock keeps changes of the system time from stretching or cutting short the display.
  std::chrono::steady_clock::time_point shown_until_;
};

}  // namespace ui
}  // namespace quor
