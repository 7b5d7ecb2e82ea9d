#pragma once

#include <filesystem>
#include <string_view>

namespace sarn::native {

// Writes one of a dump's text files, with the platform's line breaks. Like every file of a dump it
// is left out when it cannot be written.
void WriteDumpText(const std::filesystem::path& path, std::string_view text);

}  // namespace sarn::native
