// What a scene is given to play with. A scene is one file in scenes/, named like the scene:
//
//   GAME_SCENE(red) {
//     while (game.NextFrame()) game.d3d().Clear(kClearColor, kRed);
//   }
#pragma once

#include "standin/game/d3d/direct3d.h"
#include "standin/game/engine/settings.h"
#include "standin/game/engine/text.h"

#define GAME_SCENE(name) void Scene_##name(::game::Game& game)

namespace game {

struct Pad {
  uint32_t buttons;
  uint32_t left_trigger, right_trigger;
  int32_t left_x, left_y, right_x, right_y;

  bool operator==(const Pad&) const = default;
};

class Game {
 public:
  explicit Game(Guest guest);

  Guest guest() const { return d3d_.guest(); }
  Direct3D& d3d() { return d3d_; }

  // A number from default.xex.
  uint32_t Parameter(const char* name, uint32_t otherwise) const {
    return settings_.Number(name, otherwise);
  }

  // Presents the frame drawn since the last call, paces the game and polls the pad. False when the
  // scene must return: the title terminates, or "frames" frames have been shown.
  bool NextFrame();

  // The number of the frame being drawn, from 0.
  uint32_t frame() const { return frames_begun_ - 1; }
  // Time since the first frame: real, or "step_ms" a frame when that parameter is given.
  float seconds() const { return seconds_; }
  // Neutral when none is connected.
  const Pad& pad() const { return pad_; }

  // Logs a line through the service trap: category "cpu", level debug.
  template <typename... Parts>
  void Report(const Parts&... parts) const {
    Print(Text(parts...));
  }

  // Runs `body(guest, argument)` on a new guest thread and returns the thread's handle.
  using ThreadBody = void(Guest guest, uint32_t argument);
  uint32_t StartThread(ThreadBody* body, uint32_t argument) const;

 private:
  static constexpr uint32_t kFramesInFlight = 2;

  void EndFrame();
  void AdvanceClock();
  void PollPad();
  void Print(const Text& line) const;

  Direct3D d3d_;
  Settings settings_;
  uint32_t scratch_;
  uint32_t frames_begun_ = 0;
  uint32_t frame_fences_[kFramesInFlight] = {};
  uint64_t first_ticks_ = 0;
  float seconds_ = 0;
  Pad pad_ = {};
};

// The guest function that every thread of StartThread() begins in.
inline constexpr uint32_t kThreadEntryAddress = 0x82010100;
void ThreadEntry(PPCContext& ctx, uint8_t* base);

}  // namespace game
