/*
 * Starts the program child_program, which lies beside the tests, and checks what reaches it, what
 * its log holds and when it ends. The child reports through its log and its exit code, the number
 * of its arguments. Where a grandchild is involved, the tests learn its process id from a second
 * log and then poll until it has gone.
 */
#include "support/process.h"

#include <gtest/gtest.h>

#include <charconv>
#include <fstream>

#include "support/files.h"
#include "support/text.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace sarn {
namespace {

std::string Child() { return PathToUtf8(ExecutableDir() / "child_program"); }

// False once the process has ended, also before anyone has reaped it.
bool Running(int id) {
#ifdef _WIN32
  // An ended process can still be opened while someone holds a handle to it, so opening alone
  // proves nothing. A wait of zero milliseconds tells: it times out only while the process runs.
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
  if (!process) return false;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
#else
  std::string status;
  std::getline(std::ifstream("/proc/" + std::to_string(id) + "/stat"), status);
  // The state letter follows the program's name, which stands in parentheses and may itself hold
  // blanks or parentheses, hence the search from the end. In "12 (a b) Z 1" it finds position 7,
  // and the letter is at 9. Without the file the line is empty and the process counts as ended.
  const size_t name_end = status.rfind(") ");
  return name_end != status.npos && status.substr(name_end + 2, 1) != "Z";
#endif
}

// The id that the copy which child_program started wrote into its log: "folder:[id]".
int StartedCopy(const std::filesystem::path& log) {
  int id = 0;
  EXPECT_TRUE(test::WaitUntil([&] {
    const std::string text = ReadFileText(log).value_or("");
    // A missing bracket gives npos, and npos + 1 is 0. Waiting for the closing one as well keeps a
    // half-written number from being taken for the id.
    const size_t start = text.find('[') + 1;
    return start != 0 && text.find(']') != text.npos &&
           std::from_chars(text.data() + start, text.data() + text.size(), id).ec == std::errc();
  })) << log;
  return id;
}

// The arguments hold what a command line is apt to mangle: an empty one, quotes, backslashes
// before a quote or at the end, and a shell variable. The exit code 6 is their count.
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
  // Some text of the system's own has to follow the number.
  EXPECT_TRUE(log.starts_with(start) && log.size() > start.size() + 4) << log;
}

TEST(Process, TimesOutAndTerminatesEvenWithoutItsLog) {
  // Without a log there is nowhere to write the reason, and the start still just fails.
  EXPECT_FALSE(Process::Start({.arguments = {Child() + "_missing"}}));
  auto process = Process::Start({.arguments = {Child(), "hang"}, .log_file = "no/such/log.txt"});
  ASSERT_TRUE(process);
  // Running out of time gives no exit code and leaves the process running, so it has to be
  // terminated.
  EXPECT_EQ(process->WaitFor(std::chrono::milliseconds(20)), std::nullopt);
  process->Terminate();
  EXPECT_NE(process->Wait(), 0);
}

// The child starts its copy with plain "start", so the copy itself was not asked to end with
// anyone. It must go because the child it belongs to was.
TEST(Process, EndingAProgramThatEndsWithItsCallerEndsAllThatItStarted) {
  const test::TempFolder folder;
  auto process =
      Process::Start({.arguments = {Child(), "start", PathToUtf8(folder / "copy"), "hang"},
                      .ends_with_caller = true});
  ASSERT_TRUE(process);
  const int copy = StartedCopy(folder / "copy");
  ASSERT_TRUE(Running(copy));
  process->Terminate();
  EXPECT_TRUE(test::WaitUntil([&] { return !Running(copy); }));
}

// The reverse of the test above: the child is started plainly and only its copy is tied to it. The
// child exits by itself, with 2 for its two arguments, and that must take the copy along.
TEST(Process, ProgramsThatEndWithTheirCallerEndWhenItExits) {
  const test::TempFolder folder;
  auto process =
      Process::Start({.arguments = {Child(), "start-ending", PathToUtf8(folder / "copy")}});
  ASSERT_TRUE(process);
  EXPECT_EQ(process->Wait(), 2);
  const int copy = StartedCopy(folder / "copy");
  EXPECT_TRUE(test::WaitUntil([&] { return !Running(copy); }));
}

}  // namespace
}  // namespace sarn
