// The entry sequence and QuorApp around a game whose main thread is a function of the test.
#include <SDL3/SDL.h>
#include <gmock/gmock.h>
#include <quor/input/input.h>
#include <quor/logging.h>
#include <quor/ui/windowed_app_context.h>

#include <future>

#include "entry.h"
#include "sdk_app/quor_app.h"
#include "support/files.h"
#include "tests/support/scoped_cvar.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace quor {
namespace {

using sarn::test::ScopedCvar;
using sarn::test::WaitUntil;

class TestApp;

// What one test wants from the application and what it saw there. TestApp is created inside
// RunHost, out of the test's reach, so both sides meet through g_script, which the fixture points
// at its own Script.
struct Script {
  std::function<void(TestApp&)> game = [](TestApp&) {};
  // When set, start-up pauses and this continues it.
  std::function<void(PathConfig, QuorApp::ResumeCallback)> resume;
  // The names of the hooks in call order, each followed by a space. It is not cleared between
  // runs.
  std::string hooks;
  std::pair<uint32_t, uint32_t> logical_size;
  float dpi_scale = 0;
  TestApp* app = nullptr;
}* g_script;

// Maps the guest address of the entry point to the test's game function. The address has to match
// the one in the image that the fixture writes, and the empty entry ends the table.
constexpr PPCFuncMapping kFunctions[] = {
    {0x82010000, [](PPCContext&, uint8_t*) { g_script->game(*g_script->app); }}, {}};

// Records the start-up and shutdown hooks in the script and opens some protected members to the
// tests. The game function receives this object on the game's main thread and reaches the window
// through OnUiThread.
class TestApp final : public QuorApp {
 public:
  explicit TestApp(ui::WindowedAppContext& context)
      : QuorApp(context, "test",
                {.func_mappings = kFunctions, .on_runtime_ready = [](auto*) { Note("image"); }}) {
    g_script->app = this;
  }

  using QuorApp::achievements;
  using QuorApp::runtime;
  using QuorApp::window;

  // Blocks until the UI thread has run the function, which is why capturing locals by reference
  // works. The function must return a default-constructible value, hence the callers that return
  // the result of an SDL call they do not check.
  template <typename Function>
  auto OnUiThread(Function function) {
    decltype(function()) result{};
    app_context().CallInUIThreadSynchronous([&] { result = function(); });
    return result;
  }

 private:
  static void Note(const char* hook) { g_script->hooks += hook + std::string(" "); }

  void OnConfigurePaths(PathConfig&) override { Note("paths"); }
  void OnPostInitLogging() override { Note("logging"); }
  void OnPreSetup(RuntimeConfig&) override { Note("pre-setup"); }
  void OnCreateDialogs(ui::ImGuiDrawer*) override { Note("dialogs"); }
  void OnLoadXexImage(std::string& path) override { path = "d:\\disc\\main.xex"; }
  void OnPostLoadXexImage() override { Note("loaded"); }
  void OnPostSetup() override { Note("post-setup"); }
  void OnPreLaunchModule() override { Note("pre-launch"); }
  void OnPostLaunchModule(system::XThread*) override { Note("post-launch"); }
  void OnGuestThreadExit(system::XThread*) override { Note("exit"); }
  // The different name makes a hook comparison fail if the window is already gone at this point.
  void OnShutdown() override { Note(window() ? "shutdown" : "shutdown-without-window"); }
  void OnWindowResized(uint32_t width, uint32_t height) override {
    g_script->logical_size = {width, height};
  }
  void OnDpiScaleChanged(float scale) override { g_script->dpi_scale = scale; }

  std::optional<PathConfig> OnFinalizePaths(const PathConfig& paths, ResumeCallback go) override {
    // Returning the paths lets start-up go on at once; returning nothing pauses it until the
    // callback is called.
    if (!g_script->resume) return paths;
    // Deferred, so that the continuation runs after this function has reported the pause. The
    // paths and the callback are copied because the arguments do not last that long.
    app_context().CallInUIThreadDeferred([paths, go] { g_script->resume(paths, go); });
    return std::nullopt;
  }
};

class Application : public testing::Test {
 protected:
  Application() {
    g_script = &script_;
    // The dummy driver lets the tests open SDL windows without a display, and the override
    // priority beats a driver chosen through the environment.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "dummy", SDL_HINT_OVERRIDE);
    // The length is given because the text contains zero bytes, at the first of which a plain C
    // string would end. The last four bytes are 82 01 00 00, the address in kFunctions in
    // big-endian order.
    sarn::WriteFileText(folder_ / "disc/main.xex", std::string("XEX2\0\0\0\0\x82\x01\0\0", 12));
  }
  // This body runs before the members are destroyed, so logging is set up anew while the folder
  // with the log file still exists.
  ~Application() override { InitLogging({}); }

  int Run() {
    return sarn::RunHost(0, nullptr, [](auto& context) -> std::unique_ptr<ui::WindowedApp> {
      return std::make_unique<TestApp>(context);
    });
  }

  Script script_;
  const sarn::test::TempFolder folder_;
  // Declared after folder_, whose path the values are made from, and put back before the folder
  // goes.
  const ScopedCvar cvars_[5] = {{"game_data_root", folder_.path().string()},
                                {"user_data_root", (folder_ / "user").string()},
                                {"log_file", (folder_ / "log").string()},
                                {"gpu_plugin", "xenos"},
                                {"headless", "true"}};
};

// Takes the first window SDL lists, so the application's window must exist. SDL allocates the list
// in one block, and freeing it leaves the window alone.
SDL_Window* SdlWindow() {
  SDL_Window** windows = SDL_GetWindows(nullptr);
  SDL_Window* window = windows[0];
  SDL_free(windows);
  return window;
}

// Sends a key press with no release, so the key stays down for the game until something withholds
// it.
void Press(TestApp& app, SDL_Scancode key) {
  app.OnUiThread([key] {
    SDL_Event event{.key = {.type = SDL_EVENT_KEY_DOWN,
                            .windowID = SDL_GetWindowID(SdlWindow()),
                            .scancode = key,
                            .down = true}};
    return SDL_PushEvent(&event);
  });
}

void MoveMouse(TestApp& app, float position) {
  app.OnUiThread([position] {
    SDL_Event event{.motion = {.type = SDL_EVENT_MOUSE_MOTION,
                               .windowID = SDL_GetWindowID(SdlWindow()),
                               .x = position,
                               .y = position}};
    return SDL_PushEvent(&event);
  });
}

// Polls, because pushed events reach the input system only when the UI thread handles them. The
// buttons must match exactly, so 0 means that the game sees none.
bool GameComesToSee(TestApp& app, uint16_t buttons) {
  return WaitUntil([&] {
    input::X_INPUT_STATE state;
    app.runtime()->input_system()->GetState(0, &state);
    return state.gamepad.buttons == buttons;
  });
}

TEST_F(Application, CallsItsHooksInOrder) {
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(script_.hooks,
            "paths logging pre-setup dialogs image loaded post-setup pre-launch post-launch exit "
            "shutdown ");
}

TEST_F(Application, ResumesAPausedStartUpWithOtherPaths) {
  // These hide the values set by the fixture until the test ends. With the root empty, resuming
  // with unchanged paths makes the first run fail after pre-setup, yet the shutdown hook is still
  // called.
  const ScopedCvar no_root("game_data_root", "");
  const ScopedCvar no_plugin("gpu_plugin", "");
  script_.resume = [](PathConfig paths, auto go) { go(paths); };
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(script_.hooks, "paths logging pre-setup shutdown ");

  script_.resume = [this](PathConfig paths, auto go) {
    paths.game_data_root = folder_.path();
    go(paths);
  };
  EXPECT_EQ(Run(), 0);
  // The hooks of the failed run still stand at the front of the string, so just the end is
  // compared.
  EXPECT_THAT(script_.hooks, testing::EndsWith("post-launch exit shutdown "));
}

TEST_F(Application, KeepsInputFromTheGameWhileAnOpenDialogWantsTheMouse) {
  script_.game = [](TestApp& app) {
    // The first check in the loop expects the held key to arrive with the mouse at 100, so
    // whatever the unlock shows must not take input.
    app.achievements().Unlock({1, "Pressed a key"});
    Press(app, SDL_SCANCODE_SPACE);
    MoveMouse(app, 100);
    for (const SDL_Scancode key :
         {SDL_SCANCODE_F3, SDL_SCANCODE_GRAVE, SDL_SCANCODE_F4, SDL_SCANCODE_F7}) {
      ASSERT_TRUE(GameComesToSee(app, input::kA));
      // Opens the dialog under the mouse, and the held key vanishes for the game. Moving to 700
      // leaves the dialog and brings the key back; moving to 100 hides it again. The second press
      // closes the dialog, which the next round's first check confirms with the mouse still at
      // 100.
      Press(app, key);
      ASSERT_TRUE(GameComesToSee(app, 0));
      MoveMouse(app, 700);
      ASSERT_TRUE(GameComesToSee(app, input::kA));
      MoveMouse(app, 100);
      ASSERT_TRUE(GameComesToSee(app, 0));
      if (key != SDL_SCANCODE_F7) Press(app, key);  // The last one stays open for the teardown.
    }
  };
  EXPECT_EQ(Run(), 0);
}

TEST_F(Application, FollowsTheFullscreenCvarFromAnyThreadAndReportsSizes) {
  script_.game = [](TestApp& app) {
    // The text "on" is expected to read as false, so this pair switches fullscreen on and then off
    // again.
    for (const auto& [text, expected] : {std::pair("yes", true), std::pair("on", false)}) {
      // While the UI thread is held up, only another thread could change the window.
      std::promise<void> changed;
      // The shared future can be copied along with the lambda, which a plain future would forbid.
      // This call must not wait for the lambda, since the promise is fulfilled further down on
      // this same thread.
      app.app_context().CallInUIThread([&app, expected, done = changed.get_future().share()] {
        done.wait();
        EXPECT_NE(app.window()->IsFullscreen(), expected);
      });
      cvar::SetFlagByName("fullscreen", text);
      changed.set_value();
      EXPECT_EQ(app.OnUiThread([&] { return app.window()->IsFullscreen(); }), expected);
    }
    app.OnUiThread([] { return SDL_SetWindowSize(SdlWindow(), 801, 603); });
    EXPECT_TRUE(WaitUntil([&] {
      return app.OnUiThread([] { return g_script->logical_size; }) == std::pair(801u, 603u);
    }));
  };
  EXPECT_EQ(Run(), 0);
}

TEST_F(Application, WorkQueuedForTheWindowDoesNothingOnceTheApplicationIsGone) {
  // Makes OnInitialize fail after the window has been created, so there is a window to queue work
  // for but no game running.
  const ScopedCvar no_root("game_data_root", "");
  ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  auto app = std::make_unique<TestApp>(context);
  EXPECT_FALSE(app->OnInitialize());
  ASSERT_NE(app->window(), nullptr);
  // Changing the cvar queues work for the window. The queue belongs to the context, which outlives
  // the application, so the work is run below with both application and window gone.
  const ScopedCvar fullscreen("fullscreen", "yes");
  app->OnDestroy();
  app.reset();
  context.ExecutePendingFunctionsFromUIThread(false);
}

TEST(HostPath, StaysInsideTheGameDataRoot) {
  const std::filesystem::path root = "games/sarn";
  // The device prefix and leading backslashes must go and the rest become separators. A leading
  // separator that survived would make the path absolute, and joining it to the root would drop
  // the root.
  const std::pair<const char*, const char*> cases[] = {{"game:\\default.xex", "default.xex"},
                                                       {"d:\\disc\\main.xex", "disc/main.xex"},
                                                       {"media\\intro.xex", "media/intro.xex"},
                                                       {"game:\\\\x.xex", "x.xex"},
                                                       {"\\x.xex", "x.xex"}};
  for (const auto& [guest, inside] : cases) {
    EXPECT_EQ(HostPathOf(guest, root).generic_string(), (root / inside).generic_string()) << guest;
  }
}

TEST_F(Application, MeasuresItsWindowInPixelsOfTheMediumDpi) {
  const ScopedCvar scale("display_scale_percent", "150");
  script_.game = [](TestApp& app) {
    app.OnUiThread([] { return SDL_SetWindowSize(SdlWindow(), 800, 601); });
    // 800 and 601 pixels at 144 dpi are 533.3 and 400.7 at 96, each rounded up.
    EXPECT_TRUE(WaitUntil([&] {
      return app.OnUiThread([] { return g_script->logical_size; }) == std::pair(534u, 401u);
    }));
    cvar::SetFlagByName("display_scale_percent", "225");
    app.OnUiThread([] {
      // The event makes the window look at its scale again: 225 percent is 2.25, which a float
      // holds exactly, so comparing with == works.
      SDL_Event event{.window = {.type = SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED,
                                 .windowID = SDL_GetWindowID(SdlWindow())}};
      return SDL_PushEvent(&event);
    });
    EXPECT_TRUE(
        WaitUntil([&] { return app.OnUiThread([] { return g_script->dpi_scale; }) == 2.25f; }));
  };
  EXPECT_EQ(Run(), 0);
}

std::string g_entry_calls;

// An application whose start always fails. It checks the arguments it was given and leaves
// deferred work behind, to show whether that still runs before OnDestroy.
class FailingApp final : public ui::WindowedApp {
 public:
  explicit FailingApp(ui::WindowedAppContext& context)
      : WindowedApp(context, "test", {"disc", "save", "disc"}) {}

  bool OnInitialize() override {
    // The plain arguments a, b and c pair up with disc, save and disc. The later disc wins, so its
    // value is c and not a.
    EXPECT_EQ(options(), (Options{{"disc", "c"}, {"save", "b"}}));
    app_context().CallInUIThreadDeferred([] { g_entry_calls += "pending "; });
    return false;
  }
  void OnDestroy() override { g_entry_calls += "destroy "; }
};

TEST_F(Application, EntryPairsArgumentsAndTearsDownAfterAFailedStart) {
  // The flag takes no positional name, and "surplus" has none left to pair with.
  std::string words[] = {"host", "a", "--headless=true", "b", "c", "surplus"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  const auto create = [](auto& context) -> std::unique_ptr<ui::WindowedApp> {
    return std::make_unique<FailingApp>(context);
  };
  // The last argument returns false, which ends the run with 1 before OnInitialize or OnDestroy is
  // called.
  EXPECT_EQ(sarn::RunHost(6, argv.data(), create, [] { return false; }), 1);
  EXPECT_EQ(g_entry_calls, "");
  EXPECT_EQ(sarn::RunHost(6, argv.data(), create), 1);
  EXPECT_EQ(g_entry_calls, "pending destroy ");
}

}  // namespace
}  // namespace quor
