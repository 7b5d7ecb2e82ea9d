/*
 * Puts CR LF after lines on their way out, and splits text into lines on its way in.
 */
#include "launcher/run/text_file.h"

#include "support/files.h"
#include "support/text.h"

namespace loader {

std::string AsLine(std::string_view text) {
  std::string line;
  for (const char c : text) {
    // "a\nb" becomes "a\r\nb\r\n"; a line feed that already follows a CR gets no second one.
    if (c == '\n' && !line.ends_with('\r')) line += '\r';
    line += c;
  }
  return line + "\r\n";
}

LogFile::LogFile(const std::filesystem::path& path) {
  sarn::CreateFolders(path.parent_path());
  // Binary, or Windows would turn each "\n" into CR LF again and write CR CR LF.
  stream_.open(path, std::ios::binary | std::ios::app);
}

void LogFile::WriteLine(std::string_view text) { stream_ << AsLine(text) << std::flush; }

std::optional<std::vector<std::string>> ReadLines(const std::filesystem::path& path) {
  const std::optional<std::string> text = sarn::ReadFileText(path);
  if (!text) return std::nullopt;
  const std::vector<std::string_view> lines = sarn::SplitLines(*text);
  // Copies, because the views would not outlive `text`.
  return std::vector<std::string>(lines.begin(), lines.end());
}

bool WriteLines(const std::filesystem::path& path, std::span<const std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += AsLine(line);
  return sarn::WriteFileText(path, text);
}

}  // namespace loader
