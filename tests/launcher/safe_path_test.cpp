#include <gtest/gtest.h>

#include <string_view>

#include "launcher/install/safe_path.h"

namespace loader {
namespace {

struct NamePair {
  std::string_view first;
  std::string_view second;
  bool one_file;
};

// Windows upper-cases each UTF-16 unit by itself: letters of every script and block meet their
// capitals, but a letter whose capital is longer than itself, or lies beyond 16 bits, does not.
constexpr NamePair kNamePairs[] = {
    {"a.bin", "A.BIN", true},
    {"\u0430/\u044F", "\u0410/\u042F", true},  // Cyrillic, up to its last capital
    {"\u0450", "\u0400", true},
    {"\u00FF", "\u0178", true},
    {"\u03C9", "\u03A9", true},
    {"\u0561.bin", "\u0531.bin", true},  // Armenian
    {"\u1E01.bin", "\u1E00.bin", true},  // Latin Extended Additional
    {"\u2170.bin", "\u2160.bin", true},  // Roman numerals
    {"\uFF41.bin", "\uFF21.bin", true},  // full-width forms
    {"\uFF5A", "\uFF3A", true},          // the last unit with a capital
    {"x/\u1E01/y", "X/\u1E00/Y", true},
    {"\u00DF", "ss", false},
    {"\uFB00", "FF", false},
    {"\uFF21", "A", false},
    {"i", "\u0130", false},
    {"\U00010428", "\U00010400", false},  // beyond 16 bits
};

TEST(SharedFile, NamesMeetAsWindowsUpperCasesThem) {
  for (const auto& [first, second, one_file] : kNamePairs) {
    const std::string_view paths[] = {first, second};
    const auto shared = FindSharedFile(paths, ".part");
    EXPECT_EQ(shared.has_value(), one_file) << first << " " << second;
    if (shared) {
      EXPECT_EQ(*shared, std::pair(first, second));
    }
  }
}

}  // namespace
}  // namespace loader
