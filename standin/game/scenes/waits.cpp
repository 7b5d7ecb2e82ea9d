// A worker thread that spends its life in the waits that the host can profile.
#include "standin/game/engine/functions.h"
#include "standin/game/engine/game.h"

namespace game {
namespace {

constexpr uint32_t kWorkerCallSite = 0x82030000;
constexpr uint32_t kMainCallSite = 0x82030100;

void Work(Guest guest, uint32_t semaphore) {
  const uint32_t never_set = guest.Kernel(Service::kCreateEvent, 0, 0);
  while (guest.Call(sub_83216200, semaphore) == quor::guest::kWaitSignalled) {
    guest.Call(sub_831CD850);
    guest.ctx().lr = kWorkerCallSite;
    guest.Call(sub_837972B8, never_set, 10);
  }
}

}  // namespace

GAME_SCENE(waits) {
  const Guest guest = game.guest();
  const uint32_t semaphore = guest.Kernel(Service::kCreateEvent, 0, 0);
  game.StartThread(Work, semaphore);

  while (game.NextFrame()) {
    guest.Call(sub_831B83A0);
    guest.ctx().lr = kMainCallSite;
    guest.Call(sub_83216298, semaphore);
    guest.Call(sub_831B83F0);
  }
}

}  // namespace game
