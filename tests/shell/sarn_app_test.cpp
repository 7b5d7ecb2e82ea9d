// SarnApp through the whole entry sequence, with a game whose main thread returns at once and a
// renderer that only notes what it could still reach when it was told to stop.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <quor/input/input.h>
#include <quor/logging.h>
#include <quor/memory.h>
#include <quor/ppc/context.h>
#include <quor/runtime.h>
#include <quor/system/kernel_state.h>

#include <functional>
#include <string>

#include "entry.h"
#include "native/menu/menu.h"
#include "native/process_renderer.h"
#include "platform/defaults.h"
#include "sdk_app/windowed_app.h"
#include "support/files.h"
#include "tests/support/scoped_cvar.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace {

constexpr uint32_t kEntryPoint = 0x82010000;
// Runs on the game's main thread. A test sets it before RunHost, and the fixture puts the empty
// function back afterwards.
std::function<void()> g_game = [] {};
constexpr quor::PPCFuncMapping kFunctions[] = {
    {kEntryPoint, [](PPCContext&, uint8_t*) { g_game(); }}, {}};
const quor::PPCImageInfo kImage{.func_mappings = kFunctions};

// A snapshot taken inside StopRenderer, since the window and the guest memory can no longer be
// examined once RunHost has returned.
struct RendererStop {
  int calls = 0;
  int windows = 0;
  bool guest_memory = false;
} g_stop;

}  // namespace

// Hands the application the test's function table, so that the guest entry point leads to g_game.
extern "C" const quor::PPCImageInfo* sarn_game_image_config() { return &kImage; }

namespace sarn::native {

// Stands in for the renderer's own stop function.
void StopRenderer() {
  ++g_stop.calls;
  // SDL writes the number of windows into g_stop, and the returned list itself is not needed, so
  // it is freed at once.
  SDL_free(SDL_GetWindows(&g_stop.windows));
  const quor::system::KernelState* kernel = quor::system::kernel_state();
  // The chain stops at the first null, so a kernel or memory that is already gone is recorded as
  // false instead of crashing.
  g_stop.guest_memory = kernel && kernel->memory() && kernel->memory()->virtual_membase();
}

namespace {

using test::ScopedCvar;

class SarnAppRun : public testing::Test {
 protected:
  SarnAppRun() {
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "dummy", SDL_HINT_OVERRIDE);
    // The length keeps the zero bytes in the text. Its last four bytes are kEntryPoint in
    // big-endian order.
    WriteFileText(folder_ / "default.xex", std::string("XEX2\0\0\0\0\x82\x01\0\0", 12));
  }
  ~SarnAppRun() override {
    g_game = [] {};
    quor::InitLogging({});
  }

  const test::TempFolder folder_;
  const ScopedCvar cvars_[5] = {{"game_data_root", folder_.path().string()},
                                {"user_data_root", (folder_ / "user").string()},
                                {"log_file", (folder_ / "log").string()},
                                {"gpu_plugin", "xenos"},
                                {"headless", "true"}};
};

TEST_F(SarnAppRun, StopsTheRendererBeforeTheWindowAndGuestMemoryGo) {
  EXPECT_EQ(RunHost(0, nullptr, quor::ui::GetWindowedAppCreator()), 0);
  // Exactly one call is expected for the whole run, so stopping twice fails the test too.
  EXPECT_EQ(g_stop.calls, 1);
  EXPECT_EQ(g_stop.windows, 1);
  EXPECT_TRUE(g_stop.guest_memory);
}

uint16_t ButtonsTheGameSees() {
  quor::input::X_INPUT_STATE state;
  quor::system::kernel_state()->runtime().input_system()->GetState(0, &state);
  return state.gamepad.buttons;
}

// Runs on the game thread while the application is up. It is a function of its own returning void
// because the ASSERT macros return from where they stand.
void HoldAKeyAndAPadButtonAndOpenTheMenu() {
  SDL_Event space{
      .key = {.type = SDL_EVENT_KEY_DOWN, .scancode = SDL_SCANCODE_SPACE, .down = true}};
  ASSERT_TRUE(SDL_PushEvent(&space));
  SDL_VirtualJoystickDesc desc;
  // Clears the whole description and sets its version, so it has to come before the fields are
  // filled in.
  SDL_INIT_INTERFACE(&desc);
  desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
  desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
  desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
  const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
  SDL_Joystick* pad = SDL_OpenJoystick(id);
  ASSERT_NE(pad, nullptr);
  ASSERT_TRUE(SDL_SetJoystickVirtualButton(pad, SDL_GAMEPAD_BUTTON_EAST, true));

  // The space key reaches the game as A and the pad's east button as B, so both kinds of input are
  // watched at once.
  const uint16_t held = quor::input::kA | quor::input::kB;
  // Where the platform's menu does not block input, the expected value stays the same and the open
  // menu must change nothing.
  const uint16_t held_in_menu = platform::kDefaults.menu_blocks_game_input ? 0 : held;
  EXPECT_TRUE(test::WaitUntil([&] { return ButtonsTheGameSees() == held; }));
  // The first call opens the menu and the second closes it. Both inputs stay held throughout, so
  // they must come back without a new press.
  menu::OnEscape();
  EXPECT_TRUE(test::WaitUntil([&] { return ButtonsTheGameSees() == held_in_menu; }));
  menu::OnEscape();
  EXPECT_TRUE(test::WaitUntil([&] { return ButtonsTheGameSees() == held; }));
  SDL_CloseJoystick(pad);
  SDL_DetachVirtualJoystick(id);
}

// On Android the settings menu is drawn over the game, which must not see what is meant for it.
TEST_F(SarnAppRun, KeysAndPadsReachTheGameOnlyWhileTheMenuIsClosedOnAndroid) {
  g_game = [] {
    HoldAKeyAndAPadButtonAndOpenTheMenu();
    SDL_CleanupTLS();  // SDL did not start this thread, so it would not free what it keeps for it.
  };
  EXPECT_EQ(RunHost(0, nullptr, quor::ui::GetWindowedAppCreator()), 0);
}

}  // namespace
}  // namespace sarn::native
