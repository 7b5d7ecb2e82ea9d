// The image's description and entry point. The build lists the files of scenes/ in game_scenes.inc.
#include "standin/game/engine/game.h"

namespace game {

// The list is included twice, here to declare the scene functions and below to fill the table, so
// a scene is added in one place.
#define GAME_LISTED_SCENE(name) GAME_SCENE(name);
#include "game_scenes.inc"
#undef GAME_LISTED_SCENE

namespace {

constexpr uint32_t kEntryAddress = 0x82010000;

struct Scene {
  const char* name;
  void (*play)(Game& game);
};

// An entry for pad becomes {"pad", Scene_pad}, so a scene's name is also its setting.
constexpr Scene kScenes[] = {
#define GAME_LISTED_SCENE(name) {#name, Scene_##name},
#include "game_scenes.inc"
#undef GAME_LISTED_SCENE
};

void Main(PPCContext& ctx, uint8_t* base) {
  const Guest guest(ctx, base);
  const Settings settings(guest);
  Game game(guest);
  if (!settings.Has("scene")) return Scene_default(game);
  for (const Scene& scene : kScenes) {
    if (settings.Is("scene", scene.name)) return scene.play(game);
  }
  // Reached when a scene is named but matches no entry; naming none runs the default scene.
  sarnfs_unimplemented("the scene that default.xex names");
}

constexpr quor::PPCFuncMapping kFunctions[] = {
    {kEntryAddress, Main}, {kThreadEntryAddress, ThreadEntry}, {0, nullptr}};

// The code range is 0x1830000 bytes long and ends just before 0x83840000.
constexpr quor::PPCImageInfo kImage = {
    .code_base = kEntryAddress,
    .code_size = 0x83840000 - kEntryAddress,
    .image_base = quor::guest::kImageBase,
    .image_size = quor::guest::kImageSize,
    .func_mappings = kFunctions,
    .needs_crt_heap = 1,
    .on_runtime_ready = nullptr,
    .reserved = 0,
};

}  // namespace
}  // namespace game

extern "C" const quor::PPCImageInfo* sarn_game_image_config() { return &game::kImage; }
