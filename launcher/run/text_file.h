#pragma once

// The launcher's text files. They are written with CR LF and read with either line end.

#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace loader {

// The text with a line end after it, and with CR LF for any line feed inside it.
std::string AsLine(std::string_view text);

// A file to which lines are appended, each flushed at once. It is created with its folder if
// need be, and others may use it meanwhile. Lines that cannot be written are lost in silence.
class LogFile {
 public:
  explicit LogFile(const std::filesystem::path& path);

  void WriteLine(std::string_view text);

 private:
  std::ofstream stream_;
};

// Empty when the file cannot be opened.
std::optional<std::vector<std::string>> ReadLines(const std::filesystem::path& path);

// Creates or empties the file. False unless every line was written.
[[nodiscard]] bool WriteLines(const std::filesystem::path& path,
                              std::span<const std::string> lines);

}  // namespace loader
