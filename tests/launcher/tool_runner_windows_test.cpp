#include <windows.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "launcher/toolchain/tool_runner.h"
#include "support/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace loader {
namespace {

namespace fs = std::filesystem;

// True while another handle to the file is open, which refuses one that shares nothing.
bool HeldOpen(const fs::path& file) {
  const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(handle);
  return false;
}

TEST(RunTool, ToolsStartedTogetherEachHoldTheirOwnLogAlone) {
  const sarn::test::TempFolder folder;
  // Inheritable, as each tool's log is while that tool starts.
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  const fs::path other = folder / "other.txt";
  const HANDLE held = CreateFileW(other.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  std::unique_ptr<Tool> tools[2];
  // Not std::latch: with this toolchain its wait can miss the last arrival and never return.
  std::atomic<int> waiting = 2;
  std::thread threads[2];
  for (int i = 0; i < 2; ++i) {
    threads[i] = std::thread([&, i] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      tools[i] = RunTool({.program = sarn::ExecutableDir() / "child_program",
                          .arguments = {"hang"},
                          .working_folder = folder.path(),
                          .log = folder / fmt::format("{}.log", i)});
    });
  }
  for (std::thread& thread : threads) thread.join();
  CloseHandle(held);
  ASSERT_TRUE(tools[0] && tools[1]);
  EXPECT_FALSE(HeldOpen(other));

  for (int i = 0; i < 2; ++i) {
    const fs::path log = folder / fmt::format("{}.log", i);
    EXPECT_TRUE(HeldOpen(log)) << i;
    tools[i].reset();
    EXPECT_TRUE(sarn::test::WaitUntil([&] { return !HeldOpen(log); })) << "the other holds " << i;
  }
}

}  // namespace
}  // namespace loader
