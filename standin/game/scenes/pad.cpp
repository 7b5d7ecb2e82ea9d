// Shows the pad's state, and reports it whenever it changes.
#include "standin/game/engine/canvas.h"
#include "standin/game/engine/game.h"

namespace game {
namespace {

void DrawStick(Canvas& canvas, Point centre, int32_t x, int32_t y) {
  canvas.Fill(Square(centre.x - 138, centre.y - 138, 276), kGrey);
  // Dividing by 256 brings the stick to -128..127; with the dot's half width of 10, that just fits
  // the 138 on each side. Y is subtracted because the screen counts downwards.
  canvas.Fill(Square(centre.x + x / 256 - 10, centre.y - y / 256 - 10, 20), kYellow);
}

}  // namespace

GAME_SCENE(pad) {
  Canvas canvas(game.d3d());
  Pad reported = {};

  while (game.NextFrame()) {
    const Pad& pad = game.pad();
    // An untouched pad equals the empty `reported`, so frame 0 is forced to give a first report.
    if (game.frame() == 0 || pad != reported) {
      game.Report("pad buttons=", Hex{pad.buttons}, " left=", pad.left_x, ",", pad.left_y,
                  " right=", pad.right_x, ",", pad.right_y, " triggers=", pad.left_trigger, ",",
                  pad.right_trigger);
      reported = pad;
    }
    game.d3d().Clear(kClearColor, kBlack);
    for (int32_t bit = 0; bit < 16; ++bit) {
      // Bit 0 is leftmost, and bit 15 starts at x 1210.
      canvas.Fill(Square(10 + 80 * bit, 100, 60), pad.buttons >> bit & 1 ? kGreen : kGrey);
    }
    DrawStick(canvas, {400, 400}, pad.left_x, pad.left_y);
    DrawStick(canvas, {880, 400}, pad.right_x, pad.right_y);
  }
}

}  // namespace game
