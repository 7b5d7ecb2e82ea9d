#pragma once

#include <quor/memory.h>
#include <quor/ppc/context.h>

#include "support/bytes.h"

namespace sarn::test {

// The run time's guest memory, with its unmapped holes, and one thread's registers.
struct GuestMachine {
  static constexpr uint32_t kUnmapped = 0x20000000;

  uint32_t Load(uint32_t address) const { return LoadBig<uint32_t>(base + address); }
  void Store(uint32_t address, uint32_t value) const { StoreBig<uint32_t>(base + address, value); }

  std::unique_ptr<quor::memory::Memory> memory = quor::memory::Memory::Create();
  uint8_t* base = memory->virtual_membase();
  PPCContext ctx{};
};

}  // namespace sarn::test
