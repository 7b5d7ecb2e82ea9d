#pragma once

#include <optional>

#include "launcher/run/release_list.h"
#include "launcher/run/run.h"
#include "launcher/toolchain/target.h"

namespace loader {

using ObjectFiles = std::vector<std::filesystem::path>;

// Compiles the generated sources that `gen` names and the release's own, JobCount() at a time,
// and returns the objects in the order of the sources. Empty after a failure or a cancel, either
// of which ends the compilers that still run.
std::optional<ObjectFiles> CompileGameCode(Run& run, const ExpectedTable& gen,
                                           const Target& target);

// The programs, working folders (with a separator at the end), objects and logs of that compile.
std::vector<std::filesystem::path> CompilePaths(const Folders& folders, const ExpectedTable& gen,
                                                const Target& target);

}  // namespace loader
