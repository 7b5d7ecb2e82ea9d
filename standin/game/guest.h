// One guest thread's view of the machine: its registers and big-endian memory.
#pragma once

#include <quor/ppc/context.h>
#include <quor/ppc/guest_abi.h>
#include <stdint.h>

// Declares a guest function by address. The name binds to the host's override.
#define GAME_IMPORT(address) extern "C" void sub_##address(PPCContext& ctx, uint8_t* base)

// Defines the game's own implementation of a guest function, which the override calls.
#define GAME_FUNCTION(address)                                           \
  static void Body##address(::game::Guest guest);                        \
  extern "C" void __imp__sub_##address(PPCContext& ctx, uint8_t* base) { \
    Body##address(::game::Guest(ctx, base));                             \
  }                                                                      \
  static void Body##address([[maybe_unused]] ::game::Guest guest)

namespace game {

using quor::guest::Service;

// Cheap to copy. Nothing is checked: like the console, it faults on a bad address.
class Guest {
 public:
  Guest(PPCContext& ctx, uint8_t* base) : ctx_(&ctx), base_(base) {}

  PPCContext& ctx() const { return *ctx_; }
  uint8_t* base() const { return base_; }

  // The game keeps out of the one memory window that has a host offset.
  uint8_t* At(uint32_t address) const { return base_ + address; }

  uint32_t Load(uint32_t address) const {
    uint32_t word;
    __builtin_memcpy(&word, At(address), sizeof word);
    return __builtin_bswap32(word);
  }
  // For a word that another thread writes.
  uint32_t LoadShared(uint32_t address) const {
    return __builtin_bswap32(
        __atomic_load_n(reinterpret_cast<uint32_t*>(At(address)), __ATOMIC_ACQUIRE));
  }
  void Store(uint32_t address, uint32_t value) const {
    const uint32_t word = __builtin_bswap32(value);
    __builtin_memcpy(At(address), &word, sizeof word);
  }
  void StoreFloat(uint32_t address, float value) const {
    Store(address, __builtin_bit_cast(uint32_t, value));
  }
  void Copy(uint32_t to, uint32_t from, uint32_t bytes) const {
    for (uint32_t i = 0; i < bytes; i += 4) Store(to + i, Load(from + i));
  }

  // Calls a guest function with the arguments in r3 and up, and returns r3.
  template <typename... Arguments>
  uint32_t Call(PPCFunc* function, Arguments... arguments) const {
    [[maybe_unused]] PPCRegister* const registers[] = {&ctx_->r3, &ctx_->r4, &ctx_->r5, &ctx_->r6,
                                                       &ctx_->r7, &ctx_->r8, &ctx_->r9, &ctx_->r10};
    [[maybe_unused]] int next = 0;
    ((registers[next++]->u64 = static_cast<uint64_t>(arguments)), ...);
    function(*ctx_, base_);
    return ctx_->r3.u32;
  }
  template <typename... Arguments>
  uint32_t Kernel(Service service, Arguments... arguments) const {
    return Call(sarnfs_resolve_indirect(quor::guest::ServiceAddress(service)), arguments...);
  }
  void Return(uint32_t value) const { ctx_->r3.u64 = value; }

  // False once the title terminates: every loop that waits must then give up.
  bool Sleep(uint32_t microseconds) const {
    return Kernel(Service::kSleep, microseconds) != quor::guest::kWaitTerminated;
  }

  // Zeroed memory; 0 when none is left. Physical memory starts on a page.
  uint32_t AllocateVirtual(uint32_t bytes) const {
    return Kernel(Service::kAllocateVirtual, bytes);
  }
  uint32_t AllocatePhysical(uint32_t bytes, uint32_t window = quor::guest::kWindowA) const {
    return Kernel(Service::kAllocatePhysical, bytes, quor::guest::kPageSize, window);
  }
  void Free(uint32_t address) const { Kernel(Service::kFree, address); }

 private:
  PPCContext* ctx_;
  uint8_t* base_;
};

// The GPU's address of memory from AllocatePhysical().
constexpr uint32_t Physical(uint32_t address) { return address & 0x1FFFFFFF; }

}  // namespace game
