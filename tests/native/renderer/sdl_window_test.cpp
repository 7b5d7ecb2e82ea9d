// The Android host's window, which is the SDK's, on the SDL of desktop Linux.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window.h"
#include "tests/support/null_window_input.h"

namespace sarn::platform {
namespace {

class SdlWindow : public testing::Test {
 protected:
  // Without a window manager, X11 would never confirm full screen.
  SdlWindow() {
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    EXPECT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
  }
  ~SdlWindow() override {
    window_.reset();
    for (SDL_Window* window : Windows()) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
  }

  static std::vector<SDL_Window*> Windows() {
    int count = 0;
    SDL_Window** windows = SDL_GetWindows(&count);
    std::vector<SDL_Window*> list(windows, windows + count);
    SDL_free(windows);
    return list;
  }
  // Once the window system has done what was asked of it.
  static bool Shown(SDL_Window* window) {
    SDL_SyncWindow(window);
    return !(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
  }

  // On this thread, which is SDL's main thread, the set-up runs at once.
  bool Open(bool mode_on) {
    std::string error;
    return window_->Open({.replaces_sdk_window = mode_on}, input_, {}, error);
  }

  test::NullWindowInput input_;
  std::unique_ptr<Window> window_ = MakeWindow();
};

TEST_F(SdlWindow, WithoutTheSdksWindowAFullscreenOneNamedSarnIsMade) {
  ASSERT_TRUE(Windows().empty());
  ASSERT_TRUE(Open(true));
  ASSERT_EQ(Windows().size(), 1u);
  SDL_Window* made = Windows()[0];
  SDL_SyncWindow(made);
  EXPECT_STREQ(SDL_GetWindowTitle(made), "Sarn");
  EXPECT_TRUE(SDL_GetWindowFlags(made) & SDL_WINDOW_FULLSCREEN);
  EXPECT_TRUE(SDL_GetWindowFlags(made) & SDL_WINDOW_VULKAN);
  EXPECT_TRUE(Shown(made));
}

TEST_F(SdlWindow, InModeOnTheSdksOtherWindowsAreHiddenAndItsFirstIsShown) {
  for (const bool mode_on : {false, true}) {
    SDL_CreateWindow("one", 64, 64, SDL_WINDOW_HIDDEN);
    SDL_CreateWindow("two", 64, 64, 0);
    // The SDK's is the first in SDL's list, whatever order that keeps.
    const std::vector<SDL_Window*> before = Windows();
    ASSERT_EQ(before.size(), 2u);
    SDL_HideWindow(before[0]);
    SDL_ShowWindow(before[1]);
    window_ = MakeWindow();
    ASSERT_TRUE(Open(mode_on));
    EXPECT_EQ(Windows(), before) << "no window is made beside the SDK's";
    EXPECT_TRUE(Shown(before[0])) << mode_on;
    EXPECT_EQ(Shown(before[1]), !mode_on);
    window_.reset();
    for (SDL_Window* window : before) SDL_DestroyWindow(window);
  }
}

}  // namespace
}  // namespace sarn::platform
