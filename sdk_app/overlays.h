#pragma once

#include <quor/ui/dialogs.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace quor {

// The SDK's four dialogs and the keys that open and close them. UI thread only.
class Overlays final : private ui::ImGuiDialog {
 public:
  struct Sources {
    ui::DebugOverlayDialog::StatsSource frame_stats;
    std::shared_ptr<ui::LogHistory> log;
    std::filesystem::path config_file;
    // Null leaves the overlay closed.
    std::function<std::unique_ptr<ui::AchievementsOverlayDialog>()> create_achievements;
  };

  Overlays(ui::ImGuiDrawer& drawer, Sources sources);
  ~Overlays() override;

  void SetFrameStats(ui::DebugOverlayDialog::StatsSource source);

  // Tells whether game input is active, which it is unless an open dialog wants the mouse. The
  // function may be called on any thread, also after this object is gone.
  std::function<bool()> InputActiveCallback() const;

 private:
  template <typename Dialog, typename Create>
  void Bind(const char* name, const char* key, const char* description,
            std::unique_ptr<Dialog>& dialog, const Create& create);
  void OnDraw(ImGuiIO& io) override;

  ui::ImGuiDrawer& drawer_;
  Sources sources_;
  std::vector<const char*> binds_;
  const std::shared_ptr<std::atomic<bool>> input_active_ =
      std::make_shared<std::atomic<bool>>(true);
  std::unique_ptr<ui::DebugOverlayDialog> debug_;
  std::unique_ptr<ui::ConsoleDialog> console_;
  std::unique_ptr<ui::SettingsDialog> settings_;
  std::unique_ptr<ui::AchievementsOverlayDialog> achievements_;
};

}  // namespace quor
