/*
 * Upper-cases a file-name unit by binary search in a built-in table, so the result does not depend
 * on the system's locale.
 */
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "launcher/system/upcase.h"

namespace loader {
namespace {

struct Mapping {
  uint16_t unit;
  uint16_t upper;
};

// Sorted by unit.
constexpr Mapping kUpcaseTable[] = {
#include "launcher/system/upcase_table.inc"
};

}  // namespace

wchar_t UpcaseFileNameUnit(wchar_t unit) {
  const auto found = std::ranges::lower_bound(kUpcaseTable, unit, {}, &Mapping::unit);
  // lower_bound gives the first entry not below `unit`, which may belong to another unit, hence
  // the second test. Values above 0xFFFF find the end and stay unchanged.
  return found != std::end(kUpcaseTable) && found->unit == unit ? found->upper : unit;
}

}  // namespace loader
