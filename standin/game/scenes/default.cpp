// An island at sunset. The left stick or the D-pad swings the camera round it and moves it in or
// out.
#include "standin/game/engine/game.h"
#include "standin/game/island/hud.h"
#include "standin/game/island/view.h"

namespace game {
namespace {

class Orbit {
 public:
  void Steer(const Pad& pad, float elapsed) {
    constexpr uint32_t kUpButton = 1, kDownButton = 2, kLeftButton = 4, kRightButton = 8;
    swing_ -=
        1.2f * elapsed * Axis(pad.left_x, pad.buttons & kLeftButton, pad.buttons & kRightButton);
    distance_ -=
        20 * elapsed * Axis(pad.left_y, pad.buttons & kDownButton, pad.buttons & kUpButton);
    // The boat's circle has a radius of 32, so the camera stays at least 6 outside it.
    distance_ = Clamp(distance_, 38, 90);
    height_ = Clamp(height_ + 15 * elapsed * Axis(pad.right_y, false, false), 3, 40);
  }

  island::Camera Behind(const island::Voyage& voyage) const {
    const float bearing = voyage.bearing() + swing_;
    // The camera looks at a point 5 from the island's centre, a quarter turn back from its own
    // bearing, so the target swings round with the eye.
    return {.eye = Heading(bearing) * distance_ + kUp * height_,
            .target = Heading(bearing - kTurn / 4) * 5 + kUp * 4.5f};
  }

 private:
  // Taking bools reduces the button masks 4 and 8 to 1, so the D-pad gives -1, 0 or 1, and 0 when
  // both are held.
  static float Axis(int32_t stick, bool lower, bool higher) {
    constexpr float kDeadZone = 0.2f;
    const float tilt = static_cast<float>(stick) / 32768;
    // A stick at 16384 gives 0.5; one at 3277, about 0.1, is ignored and the buttons decide.
    return Abs(tilt) > kDeadZone ? tilt : static_cast<float>(higher - lower);
  }

  float swing_ = 0.12f;
  float distance_ = 54;
  float height_ = 9;
};

}  // namespace

GAME_SCENE(default) {
  const island::Models models = island::BuildModels(game.d3d());
  island::View view(game.d3d(), models);
  island::Hud hud(game.d3d(), models.map);
  Orbit orbit;

  // `before` is updated ahead of the next NextFrame call, so the difference is one frame's time.
  for (float before = 0; game.NextFrame(); before = game.seconds()) {
    const island::Voyage voyage(game.seconds());
    orbit.Steer(game.pad(), game.seconds() - before);
    view.Draw(voyage, orbit.Behind(voyage));
    hud.Draw(voyage);
  }
}

}  // namespace game
