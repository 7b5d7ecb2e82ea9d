#pragma once

#include <SDL3/SDL.h>

#include <stdexcept>

#include "render_interface/command_queue.h"

namespace sarn::test {

// A real window, X11 or Win32, for a swap chain to present into. Link SDL3::SDL3.
class TestWindow {
 public:
  TestWindow(int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO)) {
      window_ = SDL_CreateWindow("test", width, height, SDL_WINDOW_BORDERLESS);
    }
    if (window_ == nullptr) throw std::runtime_error(SDL_GetError());
  }
  TestWindow(const TestWindow&) = delete;
  ~TestWindow() {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void Resize(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
    SDL_SyncWindow(window_);
  }

  rhi::RenderWindow Surface() const {
    const SDL_PropertiesID id = SDL_GetWindowProperties(window_);
    if (void* win32 = SDL_GetPointerProperty(id, SDL_PROP_WINDOW_WIN32_HWND_POINTER, nullptr)) {
      return {win32};
    }
    return {
        reinterpret_cast<void*>(SDL_GetNumberProperty(id, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0)),
        SDL_GetPointerProperty(id, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr)};
  }

 private:
  SDL_Window* window_ = nullptr;
};

}  // namespace sarn::test
