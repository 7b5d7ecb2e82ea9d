#pragma once

#include "launcher/toolchain/compile.h"

namespace loader {

// Links the objects into the target's game library at `library`. It cannot be cancelled, and
// reports no progress. A failure never leaves a half-written file under that name: on Windows and
// Android the old library stays, on the iPhone none does.
bool LinkGameLibrary(Run& run, const Target& target, const ObjectFiles& objects,
                     const std::filesystem::path& library);

}  // namespace loader
