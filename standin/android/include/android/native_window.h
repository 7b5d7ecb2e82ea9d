// Stands in for the NDK's header, with the little of it that Sarn calls.
#pragma once

#include <cstdint>

struct ANativeWindow {
  int32_t width;
  int32_t height;
};

inline int32_t ANativeWindow_getWidth(ANativeWindow* window) { return window->width; }
inline int32_t ANativeWindow_getHeight(ANativeWindow* window) { return window->height; }
