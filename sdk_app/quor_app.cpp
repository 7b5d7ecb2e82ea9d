/*
 * Carries the application from paths and configuration through logging, graphics, window and
 * overlays to a run time with a loaded XEX, whose main thread it then starts and watches.
 * OnInitialize drives the steps in that order; when OnFinalizePaths holds back its paths, the
 * resume callback does the remaining ones. A worker waits for the guest's main thread and requests
 * the quit when it ends. OnDestroy takes the parts down in a fixed order, because they hold raw
 * pointers to one another.
 */
#include "sdk_app/quor_app.h"

#include <quor/audio/sdl_audio_system.h>
#include <quor/filesystem.h>
#include <quor/input/input.h>
#include <quor/kernel/init.h>
#include <quor/message_box.h>
#include <quor/ui/keybinds.h>

#include <cstdlib>

#include "base/cvar.h"
#include "base/log.h"
#include "base/status.h"
#include "platform/defaults.h"
#include "platform/system.h"
#include "sdk_app/log_capture_sink.h"
#include "sdk_app/overlays.h"
#include "support/bytes.h"
#include "support/text.h"

namespace quor {

SARN_CVAR_IN("UI", kHotReload, bool, window_presenter, true,
             "Attach the emulated GPU's presenter to the window (off when the title presents to "
             "the window with its own renderer)");
SARN_CVAR_IN(
    "GPU", kInitOnly, std::string, gpu_plugin, "",
    "GPU emulation plugin to load at startup (e.g. 'xenos'); empty disables GPU emulation");

namespace {

namespace fs = std::filesystem;
using sarn::IsTrueText;
using sarn::PathToUtf8;

constexpr uint32_t kWindowWidth = 1280;
constexpr uint32_t kWindowHeight = 720;
constexpr size_t kAppInputOrder = 0;
constexpr size_t kImGuiInputOrder = 64;

// For a failure that the user can put right.
bool FailAndTellUser(const std::string& message) {
  SARN_LOG_ERROR("{}", message);
  ShowSimpleMessageBox(SimpleMessageBoxType::kError, message);
  return false;
}

fs::file_status StatusOf(const fs::path& path) {
  // The overload with an error code does not throw; on an error the status is neither a directory
  // nor a regular file, so those checks fail.
  std::error_code ignored;
  return fs::status(path, ignored);
}

void LogStartUp(const std::string& name, const PathConfig& paths) {
  if (fs::exists(StatusOf(paths.config_file))) {
    SARN_LOG_DEBUG("Loaded config: {}", PathToUtf8(paths.config_file.filename()));
  }
  SARN_LOG_DEBUG("{} starting", name);
  struct Root {
    const char* label;
    const fs::path& path;
    bool even_empty;
  };
  for (const Root& root : {Root{"  Game directory: ", paths.game_data_root, false},
                           Root{"  User data:      ", paths.user_data_root, false},
                           Root{"  Update data:    ", paths.update_data_root, false},
                           Root{"  Cache root:     ", paths.cache_root, true},
                           Root{"  Metadata root:  ", paths.metadata_root, false}}) {
    if (root.even_empty || !root.path.empty())
      SARN_LOG_DEBUG("{}{}", root.label, PathToUtf8(root.path));
  }
}

}  // namespace

QuorApp::QuorApp(ui::WindowedAppContext& context, std::string name, const PPCImageInfo& image)
    : WindowedApp(context, std::move(name)), image_(image) {}

// Defined here because the header only forward-declares Overlays, and its unique_ptr needs the
// full type to delete it.
QuorApp::~QuorApp() = default;

system::KernelState* QuorApp::kernel_state() const {
  return runtime_ ? runtime_->kernel_state() : nullptr;
}

bool QuorApp::OnInitialize() {
  if (!SetupEnvironment() || !SetupPresentation()) return false;
  const std::optional<PathConfig> paths = OnFinalizePaths(paths_, MakeResumeCallback());
  // A paused start-up counts as success; the resume callback later does the two steps below.
  if (!paths) return true;
  if (!ConstructRuntime(*paths)) return false;
  LaunchModule();
  return true;
}

QuorApp::ResumeCallback QuorApp::MakeResumeCallback() {
  return [this](const PathConfig& paths) {
    if (shutting_down_) return;
    if (ConstructRuntime(paths)) {
      LaunchModule();
    } else {
      QuitWithFailure();
    }
  };
}

bool QuorApp::SetupEnvironment() {
  // Before the configuration file is loaded, which therefore cannot set the roots.
  paths_ = PathsFromCvars(name());
  OnConfigurePaths(paths_);
  if (fs::exists(StatusOf(paths_.config_file))) cvar::LoadConfig(paths_.config_file);
  // Runs after the file is loaded, so that the log cvars it sets take effect.
  SetupLogging();
  OnPostInitLogging();
  LogStartUp(name(), paths_);
  return true;
}

void QuorApp::SetupLogging() {
  const std::string file = cvar::GetFlagByName("log_file");
  std::string level = cvar::GetFlagByName("log_level");
  // Verbose turns info into trace, but any other level stays as it was set.
  if (IsTrueText(cvar::GetFlagByName("log_verbose")) && level == "info") level = "trace";
  LogConfig config = BuildLogConfig(file.empty() ? nullptr : file.c_str(), level,
                                    ParseCategoryLevelsFromConfig(paths_.config_file));
  if (file.empty()) config.log_dir = filesystem::GetExecutableFolder() / "logs";
  InitLogging(config);
  RegisterLogLevelCallback();
  log_sink_ = std::make_shared<LogCaptureSink>();
  AddSink(log_sink_);
}

bool QuorApp::SetupPresentation() {
  config_.gpu_plugin = SARN_GET(gpu_plugin);
  config_.audio_factory = audio::sdl::SDLAudioSystem::Create;
  config_.input_factory = input::CreateDefaultInputSystem;
  config_.kernel_init = kernel::InitializeKernel;
  // The defaults go in first, so the hook can replace them or supply a graphics system of its own.
  OnPreSetup(config_);
  if (!SetupGraphicsSystem() || !OpenWindow()) return false;
  if (config_.graphics) {
    AttachPresenter();
  } else {
    immediate_drawer_ = OnCreateImmediateDrawer();
    if (immediate_drawer_) SetupOverlays(nullptr, immediate_drawer_.get());
  }
  return true;
}

bool QuorApp::SetupGraphicsSystem() {
  if (!config_.graphics) {
    // A system from the hook wins over the plugin name; with neither, the application runs without
    // graphics, which is no failure.
    if (config_.gpu_plugin.empty()) return true;
    config_.graphics = system::LoadGpuPlugin(config_.gpu_plugin, "any");
  }
  if (!config_.graphics) {
    return FailAndTellUser(
        fmt::format("Failed to load GPU plugin '{}'. See log for details.", config_.gpu_plugin));
  }
  const Status status = config_.graphics->SetupPresentation(&app_context());
  if (sarn::IsFailure(status)) SARN_LOG_ERROR("Graphics presentation setup failed: {:08X}", status);
  return !sarn::IsFailure(status);
}

bool QuorApp::OpenWindow() {
  window_ = ui::Window::Create(app_context(), name(), kWindowWidth, kWindowHeight);
  if (!window_) {
    SARN_LOG_ERROR("Failed to create window");
    return false;
  }
  window_->SetTitle(fmt::format("{} {}", name(), sarn::platform::kDefaults.sdk_build_tag));
  window_->AddListener(this);
  window_->AddInputListener(this, kAppInputOrder);
  // The callback below reports only later changes, so the present value is applied by hand.
  if (IsTrueText(cvar::GetFlagByName("fullscreen"))) window_->SetFullscreen(true);
  // Any thread may set a cvar, but only the UI thread may touch the window.
  fullscreen_callback_ =
      cvar::RegisterChangeCallback("fullscreen", [this](std::string_view, std::string_view text) {
        // The text is evaluated now, since the view need not last until the deferred call. By then
        // OnDestroy may have run, which the weak pointer reveals without touching this object.
        app_context().CallInUIThreadDeferred(
            [this, alive = std::weak_ptr(alive_), fullscreen = IsTrueText(text)] {
              if (!alive.expired() && window_) window_->SetFullscreen(fullscreen);
            });
      });
  window_->Open();
  return true;
}

void QuorApp::AttachPresenter() {
  ui::Presenter* presenter = config_.graphics->presenter();
  if (!presenter) return;
  if (ui::GraphicsProvider* provider = config_.graphics->provider()) {
    immediate_drawer_ = provider->CreateImmediateDrawer();
  }
  if (immediate_drawer_) {
    immediate_drawer_->SetPresenter(presenter);
    SetupOverlays(presenter, immediate_drawer_.get());
  }
  if (SARN_GET(window_presenter)) window_->SetPresenter(presenter);
}

void QuorApp::SetupOverlays(ui::Presenter* presenter, ui::ImmediateDrawer* drawer) {
  imgui_drawer_ = std::make_unique<ui::ImGuiDrawer>(
      window_.get(), kImGuiInputOrder, [this](ImFontAtlas* atlas) { OnConfigureFonts(atlas); },
      [this](ImGuiStyle& imgui_style, ui::Style& style) { OnConfigureStyle(imgui_style, style); });
  imgui_drawer_->SetPresenter(presenter);
  imgui_drawer_->SetImmediateDrawer(drawer);
  // The sources are copies of what is set now; later frame statistics arrive through
  // SetGuestFrameStats. The achievements dialog is made when its key is pressed, so it can use a
  // run time that does not exist yet here.
  overlays_ = std::make_unique<Overlays>(
      *imgui_drawer_, Overlays::Sources{frame_stats_, log_sink_, paths_.config_file,
                                        [this] { return CreateAchievementsOverlay(); }});
  OnCreateDialogs(imgui_drawer_.get());
}

void QuorApp::SetGuestFrameStats(std::function<ui::FrameStats()> source) {
  frame_stats_ = std::move(source);
  if (overlays_) overlays_->SetFrameStats(frame_stats_);
}

std::unique_ptr<ui::AchievementsOverlayDialog> QuorApp::CreateAchievementsOverlay() {
  // Pressing the key before the run time is set up gives null, and the overlay stays closed.
  if (!kernel_state() || !imgui_drawer_ || !immediate_drawer_) return nullptr;
  return std::make_unique<ui::AchievementsOverlayDialog>(
      imgui_drawer_.get(), immediate_drawer_.get(), runtime_.get(), &achievements());
}

std::unique_ptr<ui::AchievementNotificationDialog> QuorApp::CreateAchievementNotificationDialog() {
  if (!runtime_ || !imgui_drawer_ || !immediate_drawer_) return nullptr;
  return std::make_unique<ui::AchievementToastDialog>(imgui_drawer_.get(), immediate_drawer_.get(),
                                                      runtime_.get());
}

bool QuorApp::ConstructRuntime(const PathConfig& paths) {
  if (paths.game_data_root.empty()) return FailAndTellUser("--game_data_root was not provided.");
  if (!fs::is_directory(StatusOf(paths.game_data_root))) {
    return FailAndTellUser(
        fmt::format("--game_data_root does not exist: {}", PathToUtf8(paths.game_data_root)));
  }
  // Stored only once the game directory is known to exist; the steps below read paths_, not the
  // argument.
  paths_ = paths;
  if (!SetupRuntime() || !LoadXexImage()) return false;
  OnPostLoadXexImage();
  const auto heap_megabytes = static_cast<uint32_t>(
      std::strtoul(cvar::GetFlagByName("quorcrt_heap_size_mb").c_str(), nullptr, 10));
  if (image_.needs_crt_heap == 1 && !kernel::crt::InitHeap(heap_megabytes, runtime_->memory())) {
    SARN_LOG_ERROR("Failed to initialize quorcrt heap");
    return false;
  }
  OnPostSetup();
  return true;
}

bool QuorApp::SetupRuntime() {
  // Destroys any former run time before the next is built; the assignment alone would have both
  // alive for a while.
  runtime_.reset();
  runtime_ =
      std::make_unique<Runtime>(paths_.game_data_root, paths_.user_data_root,
                                paths_.update_data_root, paths_.cache_root, paths_.metadata_root);
  runtime_->set_app_context(&app_context());
  runtime_->set_display_window(window_.get());
  runtime_->set_imgui_drawer(imgui_drawer_.get());
  // Hands over the configuration, graphics system included, so later steps ask the run time for
  // its systems instead of config_.
  if (const Status status = runtime_->Setup(image_, std::move(config_)); sarn::IsFailure(status)) {
    SARN_LOG_ERROR("Runtime setup failed: {:08X}", status);
    return false;
  }
  system::IInputSystem* input = runtime_->input_system();
  if (input && window_) input->AttachWindow(window_.get());
  if (image_.on_runtime_ready) image_.on_runtime_ready(kernel_state());
  if (input && overlays_) input->SetActiveCallback(overlays_->InputActiveCallback());
  return true;
}

bool QuorApp::LoadXexImage() {
  std::string guest_path = "game:\\default.xex";
  OnLoadXexImage(guest_path);
  // Checked on the host first, so a missing file is named by its real path. With the default guest
  // path and the root /games/a, that is /games/a/default.xex.
  const fs::path file = HostPathOf(guest_path, paths_.game_data_root);
  if (!fs::is_regular_file(StatusOf(file))) {
    return FailAndTellUser(fmt::format("Entrypoint XEX not found: {}", PathToUtf8(file)));
  }
  if (const Status status = runtime_->LoadXexImage(guest_path); sarn::IsFailure(status)) {
    return FailAndTellUser(fmt::format("Failed to load XEX ({}): {:08X}", guest_path, status));
  }
  return true;
}

void QuorApp::LaunchModule() {
  app_context().CallInUIThreadDeferred([this] { Launch(); });
}

void QuorApp::Launch() {
  // While one main thread is watched, a further launch does nothing.
  if (module_watcher_.Running()) return;
  SetupAchievementNotifications();
  OnPreLaunchModule();
  // The thread is prepared but does not run until Resume, so the shader storage and
  // OnPostLaunchModule are done before it starts.
  const system::object_ref<system::XThread> thread = runtime_->PrepareModuleLaunch();
  if (!thread) {
    SARN_LOG_ERROR("Failed to launch module");
    return QuitWithFailure();
  }
  system::IGraphicsSystem* graphics = runtime_->graphics_system();
  const uint32_t title_id = kernel_state()->title_id();
  if (graphics && !runtime_->cache_root().empty() && title_id != 0) {
    SARN_LOG_INFO("Initializing shader storage for title {:08X}...", title_id);
    graphics->InitializeShaderStorage(runtime_->cache_root(), title_id, true);
  }
  OnPostLaunchModule(thread.get());
  thread->Resume();
  // The captured reference keeps the thread object alive for as long as the watcher waits on it.
  module_watcher_ =
      sarn::Worker("Module watcher", [this, thread](std::stop_token) { WatchMainThread(*thread); });
}

void QuorApp::SetupAchievementNotifications() {
  if (!notifications_) notifications_ = CreateAchievementNotificationDialog();
  // An id of 0 means not registered, so a repeated launch does not register twice.
  if (!notifications_ || achievement_callback_ != 0 || !kernel_state()) return;
  // The callback does not own the dialog: DestroyOverlays can destroy it, and an event that comes
  // later is dropped. While Push runs, the locked pointer keeps it alive.
  achievement_callback_ = achievements().RegisterNotificationCallback(
      [weak = std::weak_ptr(notifications_)](const system::AchievementEvent& event) {
        if (const auto dialog = weak.lock()) dialog->Push(event);
      });
}

void QuorApp::WatchMainThread(system::XThread& thread) {
  thread.Wait();
  OnGuestThreadExit(&thread);
  SARN_LOG_INFO("Execution complete");
  // A closing window already ends the process, so no quit is requested then; otherwise the request
  // moves to the UI thread.
  if (!shutting_down_) app_context().CallInUIThread([this] { app_context().QuitFromUIThread(); });
}

void QuorApp::OnDestroy() {
  OnShutdown();
  if (fullscreen_callback_ != 0) cvar::UnregisterChangeCallback(fullscreen_callback_);
  // From here on, fullscreen changes still queued do nothing.
  alive_.reset();
  DestroyOverlays();
  if (runtime_) {
    // The run time is destroyed after the window, so it must drop the pointer first.
    runtime_->set_display_window(nullptr);
    runtime_->set_imgui_drawer(nullptr);
  }
  if (window_) window_->SetPresenter(nullptr);
  // The watcher uses this object and the run time's thread, so it ends before either goes.
  module_watcher_.Stop();
  if (window_) {
    window_->RemoveInputListener(this);
    window_->RemoveListener(this);
  }
  window_.reset();
  runtime_.reset();
}

void QuorApp::DestroyOverlays() {
  if (achievement_callback_ != 0 && kernel_state()) {
    achievements().UnregisterCallback(std::exchange(achievement_callback_, 0));
  }
  notifications_.reset();
  // Overlays keeps a reference to the ImGui drawer, so it goes first; the ImGui drawer in turn
  // goes before the immediate drawer it points to.
  overlays_.reset();
  if (imgui_drawer_) {
    imgui_drawer_->SetPresenter(nullptr);
    imgui_drawer_->SetImmediateDrawer(nullptr);
  }
  imgui_drawer_.reset();
  if (immediate_drawer_) immediate_drawer_->SetPresenter(nullptr);
  immediate_drawer_.reset();
}

void QuorApp::OnClosing(ui::UIEvent&) {
  SARN_LOG_INFO("Window closing, shutting down...");
  // Set before the title is terminated: the watcher wakes when the main thread ends and must not
  // request a quit as well.
  shutting_down_ = true;
  if (kernel_state()) kernel_state()->TerminateTitle();
  SARN_LOG_INFO("Title terminated; hard-exiting process.");
  // No teardown follows, so buffered log lines must be written now.
  FlushLogging();
  sarn::platform::ExitAtOnce(0);
}

uint32_t QuorApp::WindowDpi() const {
  return window_->dpi() != 0 ? window_->dpi() : window_->medium_dpi();
}

void QuorApp::OnResize(ui::UIEvent&) {
  if (!window_) return;
  const ui::Window::State state = window_->state();
  // Relies on the order of the states; outside the range from kOpening to kClosing the size is
  // reported as 0 by 0.
  const bool has_size =
      state >= ui::Window::State::kOpening && state <= ui::Window::State::kClosing;
  const uint32_t width = has_size ? window_->physical_width() : 0;
  const uint32_t height = has_size ? window_->physical_height() : 0;
  OnWindowPixelSizeChanged(width, height);
  // With a medium of 96 and a window at 144 dots per inch, 1920 pixels become 1280 and 1921 become
  // 1281; rounding up keeps a nonzero size nonzero. The 64-bit parameter keeps the product from
  // overflowing 32 bits.
  const auto logical = [this](uint64_t physical) {
    return static_cast<uint32_t>(
        sarn::DivideRoundingUp(physical * window_->medium_dpi(), WindowDpi()));
  };
  OnWindowResized(logical(width), logical(height));
}

void QuorApp::OnDpiChanged(ui::UIEvent&) {
  if (!window_) return;
  OnDpiScaleChanged(static_cast<float>(WindowDpi()) / static_cast<float>(window_->medium_dpi()));
}

// Sends the key on to the binds, among them the toggles that Overlays registered.
void QuorApp::OnKeyDown(ui::KeyEvent& event) { ui::ProcessKeyEvent(event); }

}  // namespace quor
