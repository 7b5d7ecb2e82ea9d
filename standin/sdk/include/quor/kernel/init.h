#pragma once

#include <cstdint>

namespace quor {
class Runtime;
namespace memory {
class Memory;
}
namespace system {
class KernelState;
}

namespace kernel {

// Makes the services of <quor/ppc/guest_abi.h> callable.
void InitializeKernel(Runtime* runtime, system::KernelState* kernel);

namespace crt {
// Sets guest memory aside for the C run time's heap. False for a size of 0 or one that does not
// fit.
bool InitHeap(uint32_t megabytes, memory::Memory* memory);
}  // namespace crt

}  // namespace kernel
}  // namespace quor
