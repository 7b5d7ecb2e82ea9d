#pragma once

#include "launcher/run/release_list.h"
#include "launcher/run/run.h"

namespace loader {

// Has the SDK's code generator turn the installed executables into C++, in the work folder, which
// it first empties of whatever an earlier build left.
// `gen` is the release list's table of its output. Notices a cancel within a second.
bool RunCodegen(Run& run, const ExpectedTable& gen);

// Proves that the output is the one that the release was made with.
bool CheckGeneratedCode(Run& run, const ExpectedTable& gen);

}  // namespace loader
