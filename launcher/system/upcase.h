#pragma once

namespace loader {

// One UTF-16 unit as Windows upper-cases it when it compares file names: on its own, whatever the
// locale, and never into more than one unit. A code point beyond the 16 bits stays as it is.
wchar_t UpcaseFileNameUnit(wchar_t unit);

}  // namespace loader
