#pragma once

#include <quor/runtime.h>
#include <quor/ui/dialogs.h>
#include <quor/ui/window.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/worker.h"
#include "sdk_app/path_config.h"
#include "sdk_app/windowed_app.h"

namespace quor {

class LogCaptureSink;
class Overlays;

// The application around a recompiled game. It owns the window, the overlays and the run time, and
// takes them through start-up, launch and teardown; a game's own class overrides the hooks in
// between. Everything runs on the UI thread, except OnGuestThreadExit.
//
// Closing the window ends the process at once, without OnDestroy.
class QuorApp : public ui::WindowedApp, public ui::WindowListener, public ui::WindowInputListener {
 public:
  using ResumeCallback = std::function<void(PathConfig)>;

  ~QuorApp() override;

  bool OnInitialize() override;
  void OnDestroy() override;

  void SetGuestFrameStats(std::function<ui::FrameStats()> source);

 protected:
  QuorApp(ui::WindowedAppContext& context, std::string name, const PPCImageInfo& image);

  // The hooks of start-up and teardown, in the order they are called.
  virtual void OnConfigurePaths(PathConfig&) {}
  virtual void OnPostInitLogging() {}
  virtual void OnPreSetup(RuntimeConfig&) {}
  // Only without a graphics system.
  virtual std::unique_ptr<ui::ImmediateDrawer> OnCreateImmediateDrawer() { return nullptr; }
  virtual void OnConfigureFonts(ImFontAtlas*) {}
  virtual void OnConfigureStyle(ImGuiStyle&, ui::Style&) {}
  virtual void OnCreateDialogs(ui::ImGuiDrawer*) {}
  // Returning nothing pauses start-up until the callback is called with the paths.
  virtual std::optional<PathConfig> OnFinalizePaths(const PathConfig& paths, ResumeCallback) {
    return paths;
  }
  virtual void OnLoadXexImage(std::string& /*guest_path*/) {}
  virtual void OnPostLoadXexImage() {}
  virtual void OnPostSetup() {}
  virtual void OnPreLaunchModule() {}
  virtual void OnPostLaunchModule(system::XThread*) {}
  virtual void OnGuestThreadExit(system::XThread*) {}
  // The window and guest memory still exist: stop whatever uses them.
  virtual void OnShutdown() {}

  virtual void OnWindowResized(uint32_t /*logical_width*/, uint32_t /*logical_height*/) {}
  virtual void OnWindowPixelSizeChanged(uint32_t /*width*/, uint32_t /*height*/) {}
  virtual bool OnWindowCloseRequested() { return true; }
  virtual void OnWindowFocusChanged(bool /*focused*/) {}
  virtual void OnDpiScaleChanged(float /*scale*/) {}
  virtual void OnWindowMinimized() {}
  virtual void OnWindowRestored() {}

  // Null when something that the dialog needs does not exist.
  virtual std::unique_ptr<ui::AchievementsOverlayDialog> CreateAchievementsOverlay();
  virtual std::unique_ptr<ui::AchievementNotificationDialog> CreateAchievementNotificationDialog();

  // The steps of start-up. One that fails has reported why.
  virtual bool SetupEnvironment();
  virtual bool SetupPresentation();
  virtual bool ConstructRuntime(const PathConfig& paths);
  virtual void LaunchModule();

  // Null until their step has run.
  Runtime* runtime() const { return runtime_.get(); }
  ui::Window* window() const { return window_.get(); }
  // Needs a run time that is set up.
  system::AchievementManager& achievements() const { return kernel_state()->achievements(); }

 private:
  system::KernelState* kernel_state() const;
  ResumeCallback MakeResumeCallback();
  void SetupLogging();
  bool SetupGraphicsSystem();
  bool OpenWindow();
  void AttachPresenter();
  void SetupOverlays(ui::Presenter* presenter, ui::ImmediateDrawer* drawer);
  bool SetupRuntime();
  bool LoadXexImage();
  void SetupAchievementNotifications();
  void Launch();
  void WatchMainThread(system::XThread& thread);
  void DestroyOverlays();
  uint32_t WindowDpi() const;

  bool OnCloseRequested(ui::UIEvent&) override { return OnWindowCloseRequested(); }
  void OnClosing(ui::UIEvent&) override;
  void OnResize(ui::UIEvent&) override;
  void OnDpiChanged(ui::UIEvent&) override;
  void OnGotFocus(ui::UIEvent&) override { OnWindowFocusChanged(true); }
  void OnLostFocus(ui::UIEvent&) override { OnWindowFocusChanged(false); }
  void OnMinimized(ui::UIEvent&) override { OnWindowMinimized(); }
  void OnRestored(ui::UIEvent&) override { OnWindowRestored(); }
  void OnKeyDown(ui::KeyEvent& event) override;

  PPCImageInfo image_;
  PathConfig paths_;
  RuntimeConfig config_;
  std::shared_ptr<LogCaptureSink> log_sink_;
  std::function<ui::FrameStats()> frame_stats_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<ui::Window> window_;
  uint64_t fullscreen_callback_ = 0;
  // Work posted to the UI thread holds this weakly: what is still queued when the application goes
  // then does nothing.
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
  std::unique_ptr<ui::ImmediateDrawer> immediate_drawer_;
  std::unique_ptr<ui::ImGuiDrawer> imgui_drawer_;
  std::unique_ptr<Overlays> overlays_;
  std::shared_ptr<ui::AchievementNotificationDialog> notifications_;
  uint64_t achievement_callback_ = 0;
  std::atomic<bool> shutting_down_ = false;
  sarn::Worker module_watcher_;
};

}  // namespace quor
