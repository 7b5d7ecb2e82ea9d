#include <windows.h>

#include "launcher/system/upcase.h"

namespace loader {

wchar_t UpcaseFileNameUnit(wchar_t unit) {
  wchar_t upper = unit;
  // One unit at a time: a surrogate pair must stay as it is, as in the file system.
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, &unit, 1, &upper, 1, nullptr, nullptr,
                    0) != 1) {
    return unit;
  }
  return upper;
}

}  // namespace loader
