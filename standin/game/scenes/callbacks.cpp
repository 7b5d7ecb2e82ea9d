// Uses the host's run-time callbacks and reports what they answer.
#include "standin/game/engine/game.h"

namespace game {
namespace {

void TryLock(Game& game) {
  const auto check = [] { return Hex{static_cast<uint32_t>(sarnfs_global_lock_check())}; };
  // Entering twice and leaving once means that `inside` is read with one entry still held, which
  // shows whether the lock nests. `outside` is read after the second leave.
  sarnfs_global_lock_enter();
  sarnfs_global_lock_enter();
  sarnfs_global_lock_leave();
  const Hex inside = check();
  sarnfs_global_lock_leave();
  game.Report("lock inside=", inside, " outside=", check());
}

void TryMmio(Game& game) {
  constexpr uint32_t kNobodysRegister = 0x7FEA0000;
  game.Report("mmio unclaimed load=", sarnfs_mmio_load(kNobodysRegister),
              " store=", sarnfs_mmio_store(kNobodysRegister, 1));
}

void TryTimebase(Game& game) {
  const uint64_t before = sarnfs_query_timebase();
  game.guest().Sleep(2000);
  const uint64_t ticks = sarnfs_query_timebase() - before;
  // Reports whether at least a thousandth of a second's ticks went by, not the count, which would
  // differ from run to run.
  game.Report("timebase advanced=", ticks >= quor::guest::kTimebaseFrequency / 1000);
}

void TryTraps(Guest guest) {
  constexpr uint32_t kTypes[] = {0x10016, 25, 7};
  // Each trap has to return for the next type to be tried.
  for (const uint32_t type : kTypes) sarnfs_trap(guest.ctx(), guest.base(), type);
}

}  // namespace

GAME_SCENE(callbacks) {
  TryLock(game);
  TryMmio(game);
  TryTimebase(game);
  TryTraps(game.guest());
  while (game.NextFrame()) {
  }
}

}  // namespace game
