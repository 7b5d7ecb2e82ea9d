// Guest memory for the run time's small objects.
#pragma once

#include "standin/game/guest.h"

namespace game {

// At least 3 KiB of zeroes. Objects are staggered within their pages, as a real heap's would be:
// the host keys caches by the low bits of their addresses.
inline uint32_t NewObject(Guest guest) {
  const uint32_t page = guest.AllocateVirtual(quor::guest::kPageSize);
  return page + page / quor::guest::kPageSize % 61 * 16;
}

inline void DeleteObject(Guest guest, uint32_t object) {
  guest.Free(object - object % quor::guest::kPageSize);
}

}  // namespace game
