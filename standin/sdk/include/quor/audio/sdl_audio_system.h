/*
 * Declares an audio system whose factory hands it to the caller as the general interface.
 */
#pragma once

#include <quor/system/interfaces.h>

#include <memory>

namespace quor::audio::sdl {

// Silent.
class SDLAudioSystem : public system::IAudioSystem {
 public:
  static std::unique_ptr<system::IAudioSystem> Create(runtime::FunctionDispatcher* dispatcher);
};

}  // namespace quor::audio::sdl
