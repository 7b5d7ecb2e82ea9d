#pragma once

#include "launcher/sources/source.h"

namespace loader {

// Whether the blob has the size and the magic of an Xbox 360 package.
bool IsStfsPackage(Blob& blob);

// Opens an Xbox 360 package. Its entries are in file-table order and can only be streamed:
// OpenBlob fails. The package's own hashes are not verified. Null on failure. A member larger
// than the package, or one whose chain of blocks comes back to a block, is damage: the package,
// or that member's extraction, is refused.
std::unique_ptr<Source> OpenStfs(std::unique_ptr<Blob> package, std::string& error);

}  // namespace loader
