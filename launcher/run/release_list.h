#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace loader {

// A file as it is known to be good.
struct Expected {
  uint64_t size = 0;
  std::string sha256;
};

// By path, in UTF-8 with "/" between components.
using ExpectedTable = std::map<std::string, Expected>;

// A size as the release list and the resume journal write it: decimal digits and nothing else.
std::optional<uint64_t> ParseSize(std::string_view text);

// Null when the table does not list the path.
const Expected* FindExpected(const ExpectedTable& table, const std::string& path);

// The release list "expected.txt". Each line is "<kind> <size> <sha256> <path>", the kind being
// the name of a table. Blank lines, comments ("#") and lines of a kind that this launcher does not
// know are passed over.
struct ExpectedTables {
  // False, with the message in `error`, when the file is missing, holds a line that cannot be read
  // whole (naming the first), or leaves a table empty.
  bool Load(const std::filesystem::path& path, std::string& error);
  // The size of everything that is copied from the discs and the title update.
  uint64_t TotalCopyBytes() const;

  // The files to copy from Disc 2.
  ExpectedTable disc2;
  // The members of Disc 1's install packages, as "<package>/<path>".
  ExpectedTable part;
  // The title update's two files.
  ExpectedTable tu;
  // The code generator's output.
  ExpectedTable gen;
};

}  // namespace loader
