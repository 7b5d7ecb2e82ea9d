// The whole of the gameplay: a boat sails round the island and picks up crystals.
#pragma once

#include "standin/game/engine/math.h"

namespace game::island {

class Voyage {
 public:
  static constexpr uint32_t kCrystals = 12;

  explicit Voyage(float seconds) : seconds_(seconds), laps_(seconds / kLapSeconds + 0.29f) {}

  float seconds() const { return seconds_; }
  float lap_share() const { return Fraction(laps_); }
  uint32_t lap() const { return 1 + static_cast<uint32_t>(laps_); }
  uint32_t collected() const { return static_cast<uint32_t>(lap_share() * kCrystals); }

  // As seen from the island's centre.
  float bearing() const { return BearingAt(lap_share()); }
  float course() const { return bearing() - kTurn / 4; }
  Vec3 boat() const { return Heading(bearing()) * kRadius + kUp * (0.08f * Sin(2 * seconds_)); }

  // Those from collected() on are still afloat.
  Vec3 Crystal(uint32_t index) const {
    const auto place = static_cast<float>(index + 1);
    return Heading(BearingAt(place / kCrystals)) * kRadius +
           kUp * (1.5f + 0.25f * Sin(2 * seconds_ + place));
  }

 private:
  static constexpr float kLapSeconds = 120;
  static constexpr float kRadius = 32;

  static constexpr float BearingAt(float lap_share) { return kTurn * (0.79f - lap_share); }

  float seconds_;
  float laps_;
};

}  // namespace game::island
