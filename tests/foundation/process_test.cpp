#include "support/process.h"

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/text.h"
#include "tests/support/temp_folder.h"

namespace sarn {
namespace {

std::string Child() { return PathToUtf8(ExecutableDir() / "child_program"); }

TEST(Process, HandsOverAwkwardArgumentsUnchanged) {
  const test::TempFolder folder;
  ASSERT_TRUE(CreateFolders(folder / "work"));
  auto process = Process::Start({
      .arguments = {Child(), "", "b c", R"(x" "y)", R"(a b\)", R"(\\"\)", "$HOME;\xE6\x97\xA5"},
      .working_folder = folder / "work",
      .log_file = folder / "log.txt",
  });
  ASSERT_TRUE(process);
  EXPECT_EQ(process->Wait(), 6);
  EXPECT_EQ(ReadFileText(folder / "log.txt"), R"(work:[][b c][x" "y][a b\][\\"\][$HOME;)"
                                              "\xE6\x97\xA5]");
}

// Both systems number "no such file" 2.
TEST(Process, AProgramThatCannotStartHasTheReasonInItsLog) {
  const test::TempFolder folder;
  const std::string missing = Child() + "_missing";
  EXPECT_FALSE(Process::Start({.arguments = {missing, "x"}, .log_file = folder / "log.txt"}));
  const std::string log = ReadFileText(folder / "log.txt").value_or("");
  const std::string start = "Could not start " + missing + ": error 2: ";
  EXPECT_TRUE(log.starts_with(start) && log.size() > start.size() + 4) << log;
}

TEST(Process, TimesOutAndTerminatesEvenWithoutItsLog) {
  EXPECT_FALSE(Process::Start({.arguments = {Child() + "_missing"}}));
  auto process = Process::Start({.arguments = {Child(), "hang"}, .log_file = "no/such/log.txt"});
  ASSERT_TRUE(process);
  EXPECT_EQ(process->WaitFor(std::chrono::milliseconds(20)), std::nullopt);
  process->Terminate();
  EXPECT_NE(process->Wait(), 0);
}

}  // namespace
}  // namespace sarn
