// Counts the samples of two squares, one in the open and one behind a wall.
#include "standin/game/engine/canvas.h"
#include "standin/game/engine/game.h"

namespace game {
namespace {

class CountedSquare {
 public:
  CountedSquare(Game& game, const char* name, Rect area)
      : game_(game), name_(name), area_(area), query_(game.d3d().CreateQuery()) {}

  // Issues the query again only when its last result has arrived.
  void Draw(Canvas& canvas) {
    Direct3D& d3d = game_.d3d();
    if (issued_ && !TakeResult()) return canvas.Fill(area_, kGreen);
    d3d.IssueQuery(query_, kQueryBegin);
    canvas.Fill(area_, kGreen);
    d3d.IssueQuery(query_, kQueryEnd);
    issued_ = true;
  }

 private:
  bool TakeResult() {
    uint32_t samples = 0;
    if (!game_.d3d().GetQueryData(query_, samples)) return false;
    if (samples != reported_) game_.Report("query ", name_, "=", samples);
    reported_ = samples;
    return true;
  }

  Game& game_;
  const char* name_;
  Rect area_;
  Query query_;
  bool issued_ = false;
  uint32_t reported_ = UINT32_MAX;
};

}  // namespace

GAME_SCENE(query) {
  Direct3D& d3d = game.d3d();
  Canvas canvas(d3d);
  CountedSquare visible(game, "visible", Square(200, 300, 100));
  CountedSquare hidden(game, "hidden", Square(900, 300, 100));
  d3d.SetRenderState(Register::kDepthControl, kDepthTestAndWrite);

  while (game.NextFrame()) {
    d3d.Clear(kClearColor | kClearDepth, kBlack);
    canvas.Move(0, 0, 0.25f);
    canvas.Fill(Square(800, 200, 300), kBlue);
    canvas.Move(0, 0, 0.5f);
    visible.Draw(canvas);
    hidden.Draw(canvas);
  }
}

}  // namespace game
