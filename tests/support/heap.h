// What the program holds on its heap, under a sanitizer's allocator as under the C library's.
#pragma once

#include <cstddef>

namespace sarn::test {

size_t HeapBytes();

}  // namespace sarn::test
