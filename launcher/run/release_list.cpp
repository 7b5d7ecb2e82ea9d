/*
 * Sorts the lines of the release list into four maps by path, giving up at the first damaged one.
 * Load adds to the maps without clearing them, and after a failure they hold what came before the
 * bad line, so they are of use only when it returned true.
 */
#include "launcher/run/release_list.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <sstream>

#include "launcher/run/text_file.h"
#include "support/text.h"

namespace loader {

// Decimal digits alone: a stream would read "-5" as 2^64 - 5.
std::optional<uint64_t> ParseSize(std::string_view text) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12a" stops at the "a" and so ends early; a number above 2^64 - 1 comes back as an error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

const Expected* FindExpected(const ExpectedTable& table, const std::string& path) {
  const auto found = table.find(path);
  return found == table.end() ? nullptr : &found->second;
}

bool ExpectedTables::Load(const std::filesystem::path& path, std::string& error) {
  const auto lines = ReadLines(path);
  if (!lines) {
    error = "Missing " + sarn::PrintablePath(path) + " (the launcher folder is incomplete).";
    return false;
  }
  const std::map<std::string, ExpectedTable*> tables = {
      {"disc2", &disc2}, {"part", &part}, {"tu", &tu}, {"gen", &gen}};
  for (size_t number = 1; number <= lines->size(); ++number) {
    const std::string& line = (*lines)[number - 1];
    std::istringstream fields(line);
    std::string kind;
    std::string size;
    std::string file;
    Expected expected;
    // The path is the rest of the line, so it may contain spaces. On a line with too few fields it
    // stays empty, which is caught below.
    std::getline(fields >> kind >> size >> expected.sha256 >> std::ws, file);
    if (kind.empty() || kind.starts_with('#')) continue;
    // A kind that a later release adds is no damage; a stray byte in a kind that this one knows
    // would drop a file from the install unseen.
    const bool plain_kind = std::ranges::all_of(
        kind, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
    if (plain_kind && !tables.contains(kind)) continue;
    const std::optional<uint64_t> bytes = ParseSize(size);
    if (!plain_kind || !bytes || file.empty()) {
      error = fmt::format("{} is damaged in line {}.", sarn::PrintablePath(path), number);
      return false;
    }
    expected.size = *bytes;
    (*tables.at(kind))[file] = expected;
  }
  // Catches a list cut off between two lines, where each line that is left reads well.
  if (std::ranges::any_of(tables, [](const auto& table) { return table.second->empty(); })) {
    error = sarn::PrintablePath(path) + " is damaged.";
    return false;
  }
  return true;
}

// Leaves out `gen`, whose files are generated and not copied.
uint64_t ExpectedTables::TotalCopyBytes() const {
  uint64_t total = 0;
  for (const ExpectedTable* table : {&disc2, &part, &tu}) {
    for (const auto& [path, expected] : *table) total += expected.size;
  }
  return total;
}

}  // namespace loader
