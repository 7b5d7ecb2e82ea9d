/*
 * Tests the cvar registry and the logger, both of which are shared by the whole process. The cvar
 * tests feed one setting from the command line, the environment, a file and a call by name, and
 * check which value the registered flag ends up with. The logging tests point the logger at a
 * temporary folder, write, set it up anew without that folder and then read the files.
 */
#include <gmock/gmock.h>
#include <quor/cvar.h>
#include <quor/logging.h>
#include <spdlog/logger.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/files.h"
#include "support/text.h"
#include "tests/support/temp_folder.h"

namespace quor {
namespace {

using sarn::test::TempFolder;
using testing::HasSubstr;
using testing::Not;

// The entry refers to value rather than copying it, so the string must outlive the registration.
cvar::FlagEntry TextFlag(const char* name, std::string& value) {
  return {.name = name,
          .type = cvar::FlagType::kString,
          .parse = [&value](std::string_view text) { return value = text, true; },
          .format = [&value] { return value; }};
}

// Registers while it lives, as the application's registrar does.
class Registered {
 public:
  explicit Registered(cvar::FlagEntry entry) : name_(entry.name) {
    EXPECT_TRUE(cvar::RegisterFlag(std::move(entry)));
  }
  // Empties the source, so only one object unregisters the name. A vector of these needs that:
  // when it grows, it moves its elements and destroys the old ones.
  Registered(Registered&& other) noexcept : name_(std::exchange(other.name_, {})) {}
  ~Registered() {
    if (!name_.empty()) cvar::UnregisterFlag(name_);
  }

 private:
  std::string name_;
};

TEST(Cvars, StrongerSourceWinsInEveryOrderOfLoadingAndRegistering) {
  const TempFolder folder;
  ASSERT_TRUE(sarn::WriteFileText(folder / "a.toml", "all = 'file'\ntwo = 'file'\none = 1.5\n"));
  // putenv may keep the pointer instead of copying the text, so the arrays are static and
  // writable.
  static char all_variable[] = "QUOR_ALL=environment", two_variable[] = "QUOR_TWO=environment";
  putenv(all_variable);
  putenv(two_variable);
  std::string arguments[] = {"program", "--all=command=line", "positional", ""};
  char* argv[] = {arguments[0].data(), arguments[1].data(), arguments[2].data(),
                  arguments[3].data()};

  // The letters must start in sorted order, since next_permutation goes up from there until none
  // is left; this way all 24 orders run.
  std::string order = "cefr";
  do {
    // Declared before the registrars and so destroyed after them, because the flags refer to these
    // strings.
    std::string all, two, one;
    std::vector<Registered> registrars;
    for (const char step : order) {
      if (step == 'c') {
        EXPECT_THAT(cvar::Init(4, argv), testing::ElementsAre("positional", ""));
      } else if (step == 'e') {
        cvar::ApplyEnvironment();
      } else if (step == 'f') {
        cvar::LoadConfig(folder / "a.toml");
      } else {
        registrars.emplace_back(TextFlag("all", all));
        registrars.emplace_back(TextFlag("two", two));
        registrars.emplace_back(TextFlag("one", one));
      }
    }
    // The command line beats the environment, which beats the file: all is set in three places,
    // two in the last two, one in the file only. The argument splits at its first equals sign, so
    // the value keeps the second.
    EXPECT_EQ(all + " " + two + " " + one, "command=line environment 1.5") << order;
    EXPECT_TRUE(cvar::SetFlagByName("all", "by name"));
    EXPECT_EQ(all, "by name");
  } while (std::ranges::next_permutation(order).found);
}

TEST(Cvars, RefusedRegistrationLeavesTheFirstInPlace) {
  std::string first = "first", second = "second";
  const Registered kept(TextFlag("twice", first));
  // Not wrapped in Registered, whose destructor would unregister the first entry by its name.
  EXPECT_FALSE(cvar::RegisterFlag(TextFlag("twice", second)));
  EXPECT_EQ(cvar::GetFlagByName("twice"), "first");
}

TEST(Cvars, CallbacksSeeAcceptedChangesOnly) {
  std::vector<std::string> seen;
  const uint64_t handle = cvar::RegisterChangeCallback(
      "audio_device_frames",
      [&](std::string_view, std::string_view text) { seen.emplace_back(text); });
  EXPECT_TRUE(cvar::SetFlagByName("audio_device_frames", "256"));
  EXPECT_FALSE(cvar::SetFlagByName("audio_device_frames", "many"));
  EXPECT_FALSE(cvar::SetFlagByName("no_such_cvar", "1"));
  cvar::UnregisterChangeCallback(handle);
  cvar::SetFlagByName("audio_device_frames", "0");
  EXPECT_THAT(seen, testing::ElementsAre("256"));
}

TEST(Logging, AppliesCategoryLevelsAndRotatesTheFile) {
  const TempFolder folder;
  const std::filesystem::path logs = folder / sarn::PathFromUtf8("ログ");
  ASSERT_TRUE(sarn::WriteFileText(folder / "a.toml", "[log.levels]\nquiet = 'error'\n"));
  InitLogging({.log_dir = logs,
               .level = "debug",
               .category_levels = ParseCategoryLevelsFromConfig(folder / "a.toml"),
               .max_file_bytes = 1000,
               .max_files = 2});
  // At 600 letters a line and 1000 bytes a file, each line after the first starts a new file. Two
  // old files are kept, so d is in the current one, c in 1, b in 2, and a is gone.
  for (const char letter : {'a', 'b', 'c', 'd'}) {
    GetLoggerRaw(log::core())->debug(std::string(600, letter));
  }
  GetLoggerRaw(RegisterLogCategory("quiet"))->warn("dropped");
  GetLoggerRaw(RegisterLogCategory("quiet"))->error("kept");
  InitLogging({});

  EXPECT_THAT(
      sarn::ReadFileText(logs / "quor.log").value(),
      AllOf(HasSubstr("ddd"), HasSubstr("[quiet] [error] kept"), Not(HasSubstr("dropped"))));
  EXPECT_THAT(sarn::ReadFileText(logs / "quor.1.log").value(), HasSubstr("ccc"));
  EXPECT_THAT(sarn::ReadFileText(logs / "quor.2.log").value(), HasSubstr("bbb"));
  EXPECT_FALSE(sarn::FileExists(logs / "quor.3.log"));
}

// A formatted line may leave state with the thread that wrote it. MinGW frees a thread's storage
// before it destroys that thread's objects, so such state would be destroyed in freed memory, which
// the other threads soon reuse.
TEST(Logging, ThreadsThatLogAndEndLeaveTheProcessWhole) {
  const TempFolder folder;
  InitLogging({.log_dir = folder.path(), .level = "info"});
  std::atomic<bool> stop = false;
  std::vector<std::thread> churn;
  for (int i = 0; i < 3; ++i) {
    churn.emplace_back([&] {
      while (!stop) {
        std::vector<std::string> strings;
        // Lengths of 40 to 69 exceed the usual small-string buffers, so the strings live on the
        // heap and soon take up freed blocks.
        for (int j = 0; j < 200; ++j) strings.emplace_back(40 + j % 30, 'x');
      }
    });
  }
  for (int i = 0; i < 2000; ++i) {
    std::thread([] { GetLoggerRaw(log::core())->info("a line from a short thread"); }).join();
  }
  stop = true;
  for (std::thread& thread : churn) thread.join();
  InitLogging({});
  EXPECT_THAT(sarn::ReadFileText(folder / "quor.log").value(),
              HasSubstr("a line from a short thread"));
}

}  // namespace
}  // namespace quor
