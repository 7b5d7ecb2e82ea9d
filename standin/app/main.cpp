// Runs the Android host on a desktop the way the Android application does: it loads the game
// library, which brings the host in, and calls the host's SDL_main.
#include <dlfcn.h>

#include <cstdio>

#include "support/files.h"

int main(int argc, char** argv) {
  void* game = dlopen((sarn::ExecutableDir() / "libsarn_game.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
  void* entry = game ? dlsym(game, "SDL_main") : nullptr;
  if (!entry) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  return reinterpret_cast<int (*)(int, char**)>(entry)(argc, argv);
}
