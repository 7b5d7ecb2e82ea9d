// The title, the score and a chart of the island, blended over the view.
#pragma once

#include "standin/game/engine/canvas.h"
#include "standin/game/engine/text.h"
#include "standin/game/island/voyage.h"

namespace game::island {

class Hud {
 public:
  Hud(Direct3D& d3d, const Texture& map);

  void Draw(const Voyage& voyage);

 private:
  void DrawScore(const Voyage& voyage);
  void DrawChart(const Voyage& voyage);
  // Capitals, digits and "/"; `scale` is the size of the font's pixels.
  void Write(Point at, int32_t scale, uint32_t argb, const Text& text);

  Direct3D& d3d_;
  Canvas canvas_;
  const Texture& map_;
  Texture font_;
};

}  // namespace game::island
