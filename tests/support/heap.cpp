#include "tests/support/heap.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SARN_SANITIZER_HEAP 1
#endif
#endif

#ifdef SARN_SANITIZER_HEAP
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace sarn::test {

size_t HeapBytes() {
#ifdef SARN_SANITIZER_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  // Large blocks are mapped apart from the arenas.
  return info.uordblks + info.hblkhd;
#endif
}

}  // namespace sarn::test
