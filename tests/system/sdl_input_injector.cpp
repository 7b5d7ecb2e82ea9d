// Loaded into the host with LD_PRELOAD, this plays the devices that an X server cannot: fingers and
// a gamepad. It obeys lines from the abstract socket named in INPUT_INJECTOR and answers each with
// one byte once SDL has delivered the event:
//
//   down|move|up <finger> <x> <y>     position from 0 to 1
//   attach, detach
//   press|release <SDL's name of a gamepad button>
#include <SDL3/SDL.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

namespace {

SDL_JoystickID g_gamepad = 0;

void PushFinger(SDL_EventType type, std::istream& arguments) {
  SDL_Event event{.tfinger = {.type = type, .touchID = 1}};
  arguments >> event.tfinger.fingerID >> event.tfinger.x >> event.tfinger.y;
  SDL_PushEvent(&event);
}

void AttachGamepad() {
  SDL_VirtualJoystickDesc description;
  SDL_INIT_INTERFACE(&description);
  description.type = SDL_JOYSTICK_TYPE_GAMEPAD;
  description.naxes = SDL_GAMEPAD_AXIS_COUNT;
  description.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
  g_gamepad = SDL_AttachVirtualJoystick(&description);
}

void SetButton(bool down, std::istream& arguments) {
  std::string name;
  arguments >> name;
  SDL_SetJoystickVirtualButton(SDL_GetJoystickFromID(g_gamepad),
                               SDL_GetGamepadButtonFromString(name.c_str()), down);
  SDL_UpdateJoysticks();
}

void Obey(void* line) {
  std::istringstream arguments(static_cast<const char*>(line));
  std::string verb;
  arguments >> verb;
  if (verb == "down") PushFinger(SDL_EVENT_FINGER_DOWN, arguments);
  if (verb == "move") PushFinger(SDL_EVENT_FINGER_MOTION, arguments);
  if (verb == "up") PushFinger(SDL_EVENT_FINGER_UP, arguments);
  if (verb == "attach") AttachGamepad();
  if (verb == "detach") SDL_DetachVirtualJoystick(std::exchange(g_gamepad, 0));
  if (verb == "press" || verb == "release") SetButton(verb == "press", arguments);
}

void Serve(const std::string& name) {
  sockaddr_un address{.sun_family = AF_UNIX};
  name.copy(address.sun_path + 1, sizeof address.sun_path - 1);
  const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connect(connection, reinterpret_cast<sockaddr*>(&address),
              offsetof(sockaddr_un, sun_path) + 1 + name.size()) != 0) {
    std::abort();
  }
  std::FILE* lines = fdopen(connection, "r");
  for (char line[256]; std::fgets(line, sizeof line, lines);) {
    SDL_RunOnMainThread(Obey, line, true);
    // The application opens a new gamepad itself, and only then do its buttons count.
    while (g_gamepad != 0 && !SDL_GetGamepadFromID(g_gamepad)) SDL_Delay(1);
    if (write(connection, "\n", 1) != 1) return;
  }
}

[[gnu::constructor]] void Start() {
  std::thread(Serve, std::string(std::getenv("INPUT_INJECTOR"))).detach();
  // The tools that the host starts are left alone.
  unsetenv("LD_PRELOAD");
}

}  // namespace
