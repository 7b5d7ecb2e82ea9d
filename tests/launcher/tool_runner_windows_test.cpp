#include <windows.h>
// After windows.h.
#include <tlhelp32.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "launcher/toolchain/tool_runner.h"
#include "support/files.h"
#include "support/text.h"
#include "tests/support/temp_folder.h"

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

// "conhost.exe (12, started by 10)" for each program that runs.
std::set<std::string> Programs() {
  std::set<std::string> programs;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{.dwSize = sizeof entry};
  for (bool more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    programs.insert(fmt::format("{} ({}, started by {})", sarn::ToUtf8(entry.szExeFile),
                                entry.th32ProcessID, entry.th32ParentProcessID));
  }
  CloseHandle(snapshot);
  return programs;
}

std::string ProgramsSince(const std::set<std::string>& earlier) {
  std::string since;
  for (const std::string& program : Programs()) {
    if (!earlier.contains(program)) since += program + "; ";
  }
  return since;
}

TEST(RunTool, ToolsStartedTogetherEachHoldTheirOwnLogAlone) {
  const sarn::test::TempFolder folder;
  const std::set<std::string> earlier = Programs();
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
    // Also within its first milliseconds, when what Wine starts for a console program may still be
    // coming up.
    tools[i].reset();
    EXPECT_FALSE(HeldOpen(log)) << "log " << i << " held by one of " << ProgramsSince(earlier);
  }
}

}  // namespace
}  // namespace loader
