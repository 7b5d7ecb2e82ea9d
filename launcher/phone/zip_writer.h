#pragma once

#include <filesystem>
#include <string>

namespace loader {

// Packs everything below `folder` into an uncompressed ZIP file, each name behind `name_prefix`
// (empty, or ending in "/"). The same tree always gives the same bytes. `mark_executables` gives
// the iPhone application's program and libraries their Unix mode.
//
// False when anything cannot be read or written, or the tree needs ZIP64; an older file at
// `out_path` then stays, beside the unfinished one with ".part" appended.
[[nodiscard]] bool ZipFolder(const std::filesystem::path& folder, const std::string& name_prefix,
                             const std::filesystem::path& out_path, bool mark_executables);

}  // namespace loader
