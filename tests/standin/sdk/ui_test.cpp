/*
 * Runs the SDL message loop on the test's own thread to check the order of calls posted to it and
 * the way a virtual gamepad reaches the input system. A loop ends when a call on that thread quits
 * the context, so a test whose quitting call never ran would hang. The other tests check that
 * posting an event calls no event watch and that threads have separate current Dear ImGui
 * contexts.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <quor/input/input.h>
#include <quor/ui/windowed_app_context.h>

#include <thread>

namespace quor {
namespace {

TEST(UiContext, RunsPostedCallsOnItsThreadInOrder) {
  ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  std::string order;
  // Takes the thread's identity here, so a call that runs on another thread adds '?' and spoils
  // the string.
  const auto note = [&, ui_thread = std::this_thread::get_id()](char letter) {
    return [&order, ui_thread, letter] {
      order += std::this_thread::get_id() == ui_thread ? letter : '?';
    };
  };
  context.CallInUIThreadDeferred(note('b'));
  // Runs at once because the caller is already on the UI thread, so a comes before b, which waits
  // for the loop.
  context.CallInUIThread(note('a'));
  const std::jthread other([&] {
    context.CallInUIThread(note('c'));
    context.CallInUIThreadSynchronous(note('d'));
    // The synchronous call returns after d has run, so the string can be read from this thread.
    EXPECT_EQ(order, "abcd");
    context.CallInUIThread([&] { context.QuitFromUIThread(); });
  });
  EXPECT_EQ(context.RunMainMessageLoop(), 0);
}

// A cvar's callback posts with the registry locked, which an event watch may be waiting for.
TEST(UiContext, PostsWithoutWaitingForEventWatches) {
  ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  bool watched = false;
  const auto watch = [](void* flag, SDL_Event*) { return *static_cast<bool*>(flag) = true; };
  SDL_AddEventWatch(watch, &watched);
  context.CallInUIThreadDeferred([] {});
  SDL_RemoveEventWatch(watch, &watched);
  EXPECT_FALSE(watched);
  EXPECT_TRUE(SDL_HasEvents(SDL_EVENT_USER, SDL_EVENT_LAST));
}

TEST(Input, ReadsAGamepadOnlyWhileActive) {
  ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  const auto input = input::CreateDefaultInputSystem(false);
  input->Setup();
  SDL_VirtualJoystickDesc description;
  SDL_INIT_INTERFACE(&description);
  description.type = SDL_JOYSTICK_TYPE_GAMEPAD;
  description.naxes = SDL_GAMEPAD_AXIS_COUNT;
  description.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
  SDL_Joystick* pad = SDL_OpenJoystick(SDL_AttachVirtualJoystick(&description));
  SDL_SetJoystickVirtualButton(pad, SDL_GAMEPAD_BUTTON_NORTH, true);
  // SDL's vertical axis grows downwards, XInput's upwards. Plain negation of -32768 would give
  // 32768, one more than 16 signed bits hold, hence the 32767 below.
  SDL_SetJoystickVirtualAxis(pad, SDL_GAMEPAD_AXIS_LEFTY, -32768);

  // The message loop is what opens the gamepad.
  input::X_INPUT_STATE state{};
  // Posts itself again until the button shows, which gives the loop further turns. The capture by
  // reference lets it name itself.
  const std::function<void()> poll = [&] {
    input->GetState(0, &state);
    if (state.gamepad.buttons != 0) return context.QuitFromUIThread();
    context.CallInUIThreadDeferred(poll);
  };
  poll();
  context.RunMainMessageLoop();
  EXPECT_EQ(state.gamepad.buttons, input::kY);
  EXPECT_EQ(state.gamepad.thumb_ly, 32767);

  input->SetActiveCallback([] { return false; });
  EXPECT_EQ(input->GetState(0, &state), input::kErrorSuccess);
  EXPECT_EQ(state.gamepad.buttons | state.gamepad.thumb_ly, 0);
}

TEST(DearImGui, HasACurrentContextPerThread) {
  ImGuiContext* own = ImGui::CreateContext();
  std::thread([] {
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
    ImGui::DestroyContext(ImGui::CreateContext());
  }).join();
  EXPECT_EQ(ImGui::GetCurrentContext(), own);
  ImGui::DestroyContext(own);
}

}  // namespace
}  // namespace quor
