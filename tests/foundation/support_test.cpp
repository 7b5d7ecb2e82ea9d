/*
 * Tests the helpers for bit fields, text and files. The text cases set valid input beside damaged
 * input, since a conversion must replace what it cannot read and go on. The file cases work in a
 * temporary folder and check failures as closely as successes: what is left on the disk, and which
 * error the caller gets.
 */
#include <gmock/gmock.h>

#include "support/bytes.h"
#include "support/files.h"
#include "support/text.h"
#include "tests/support/temp_folder.h"

namespace sarn {
namespace {

using testing::ElementsAre;

// The arguments are the first bit and the width: eight bits from bit 4 of 0xABCD are 0xBC. A width
// of 32 must work too, though shifting a 32-bit value by 32 is undefined.
static_assert(Bits<4, 8>(0xABCD) == 0xBC && Bits<0, 32>(~0u) == ~0u);
// The four bits 0xE are 14, and 14 - 16 = -2. In 0xF70 the F lies above the field and must not
// count.
static_assert(SignedBits<4, 4>(0xE0) == -2 && SignedBits<4, 4>(0xF70) == 7);

TEST(Text, ConvertsEveryLengthOfSequenceAndReplacesDamage) {
  EXPECT_EQ(ToUtf8(L"a\u00E9\u20AC\U0001F600"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(ToWide("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), L"a\u00E9\u20AC\U0001F600");
  // A continuation byte on its own, a sequence cut short, an overlong form and an encoded
  // surrogate. Each becomes one replacement character, and the x after it survives.
  for (const char* damaged : {"\x80", "\xE2\x82", "\xE0\x80\xAF", "\xED\xA0\x80"}) {
    EXPECT_EQ(ToWide(damaged + std::string("x")), L"\uFFFDx");
  }
  EXPECT_EQ(ToUtf8(std::wstring{wchar_t{0xD800}, L'x'}), "\xEF\xBF\xBDx");
}

TEST(Text, SplitsLinesOfEitherKind) {
  EXPECT_THAT(SplitLines("a\r\n\nb\n"), ElementsAre("a", "", "b"));
  EXPECT_THAT(SplitLines(""), ElementsAre());
}

TEST(Text, ShowsControlCharactersEscapedAndNothingElse) {
  // The backslash stays as it is, so an escaped name cannot be turned back with certainty. Bytes
  // from 0x80 up, as in the é, pass unchanged.
  EXPECT_EQ(Printable("a\nb\tc\x7F\x01\u00E9\\d\x1F "), "a\\x0ab\\x09c\\x7f\\x01\u00E9\\d\\x1f ");
  EXPECT_EQ(PrintablePath(std::filesystem::path("y\rz")), "y\\x0dz");
}

TEST(Files, WriteThenRenameReplacesTheFileOrLeavesItAlone) {
  const test::TempFolder folder;
  const auto file = folder / PathFromUtf8("new \xE6\x97\xA5") / "settings.ini";
  EXPECT_EQ(ReadFileText(file), std::nullopt);
  ASSERT_TRUE(WriteThenRename(file, "old"));
  ASSERT_TRUE(WriteThenRename(file, "new\r\n"));
  EXPECT_FALSE(FileExists(file.parent_path() / "settings.ini.tmp"));

  // A folder under the temporary name makes the write fail before the rename, so the file keeps
  // its text.
  ASSERT_TRUE(CreateFolders(file.parent_path() / "settings.ini.tmp"));
  EXPECT_FALSE(WriteThenRename(file, "lost"));
  EXPECT_EQ(ReadFileText(file), "new\r\n");
  EXPECT_EQ(ReadFileText(file.parent_path()), std::nullopt);
}

TEST(Text, MarksOnlyTextWithMoreNulsThanLineFeedsAsUtf16) {
  // One line without a final line feed has as few NULs as line feeds: none.
  EXPECT_EQ(DecodeMarkedText("sarn_fps_limit=45"), std::nullopt);
  // Three NULs against one line feed mean UTF-16. In the next case it is one against one, which is
  // not more.
  EXPECT_EQ(DecodeMarkedText(std::string("a\0b\0\n\0", 6)), "ab\n");
  EXPECT_EQ(DecodeMarkedText(std::string("a\0\n", 3)), std::nullopt);
}

// The limit is inclusive: four bytes pass at 4 and are refused at 3, with no part of the text
// returned.
TEST(Files, BoundedReadTakesARegularFileUpToItsLimitAndNothingElse) {
  const test::TempFolder folder;
  ASSERT_TRUE(WriteFileText(folder / "four", "four"));
  ASSERT_TRUE(CreateFolders(folder / "folder"));
  const struct {
    const char* name;
    uint64_t limit;
    std::optional<std::string> text;
    std::error_code error;
  } kCases[] = {
      {"four", 4, "four", {}},
      {"four", 3, std::nullopt, ReadRefusal::kOverItsLimit},
      {"folder", 4, std::nullopt, ReadRefusal::kNotARegularFile},
      {"absent", 4, std::nullopt, std::make_error_code(std::errc::no_such_file_or_directory)},
  };
  for (const auto& [name, limit, text, expected_error] : kCases) {
    // Starts as an unrelated error, so that a successful read has to clear it.
    std::error_code error = std::make_error_code(std::errc::interrupted);
    EXPECT_EQ(ReadRegularFileText(folder / name, limit, error), text) << name << limit;
    EXPECT_EQ(error, expected_error) << name << limit;
    const std::optional<std::vector<uint8_t>> bytes = ReadRegularFile(folder / name, limit, error);
    EXPECT_EQ(bytes.has_value(), text.has_value()) << name << limit;
  }
  std::error_code error;
  ReadRegularFileText(folder / "folder", 4, error);
  EXPECT_EQ(error.message(), "not a regular file");
}

}  // namespace
}  // namespace sarn
