/*
 * Lets a test choose the surface that the renderer gets and reach the input object passed to Open;
 * a non-empty `failure` makes Open report that text and return false.
 */
#pragma once

#include <atomic>

#include "platform/window.h"

namespace sarn::test {

// A window whose surface and input the test controls.
struct FakeWindow final : platform::Window {
  bool Open(const platform::WindowOptions&, platform::WindowInput& given, std::stop_token,
            std::string& error) override {
    input = &given;
    error = failure;
    return failure.empty();
  }
  rhi::RenderWindow Surface() override { return surface; }
  bool SurfaceComesAndGoes() const override { return like_android; }

  rhi::RenderWindow surface;
  bool like_android = true;
  std::string failure;
  // Null until Open is called; atomic because another thread may read it.
  std::atomic<platform::WindowInput*> input = nullptr;
};

}  // namespace sarn::test
