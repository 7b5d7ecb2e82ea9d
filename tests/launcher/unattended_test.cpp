/*
 * Checks the launcher's runs without a window: how options pick a job, how the three picks travel
 * through data/launcher.ini, and what ends up in the log. A run reads the picks stored beforehand,
 * returns 0 or 1 and appends its outcome to the log of its job. The later tests write the ini byte
 * by byte to pin down the encodings that are read and stored.
 */
#include <fmt/format.h>

#include "launcher/ui/file_ui.h"
#include "launcher/ui/jobs.h"
#include "launcher/ui/launcher_ini.h"
#include "support/files.h"
#include "tests/launcher/release_rig.h"

namespace loader {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using Unattended = ReleaseRig;

// An option counts wherever its text occurs, even inside a longer word. Install beats Android
// though it comes later, and iPhone beats Android too. Case and both dashes matter, so the last
// line names no job.
TEST_F(Unattended, OptionsAreSubstringsAndTheInstallWins) {
  EXPECT_EQ(UnattendedJobOf("--android --unattendedly"), JobKind::kInstall);
  EXPECT_EQ(UnattendedJobOf("--android x--iphone"), JobKind::kIphoneBuild);
  EXPECT_EQ(UnattendedJobOf("\"--android\""), JobKind::kAndroidBuild);
  EXPECT_EQ(UnattendedJobOf("--Unattended -android --setup"), std::nullopt);
}

TEST(SetupWindow, ShiftOrTheOptionKeepsAnInstalledGameFromStarting) {
  EXPECT_FALSE(WantsSetupWindow("", false));
  EXPECT_TRUE(WantsSetupWindow("", true));
  EXPECT_TRUE(WantsSetupWindow("x--setupx", false));
  EXPECT_FALSE(WantsSetupWindow("--Setup -setup", false));
}

TEST_F(Unattended, EachRunAppendsItsOutcomeToTheLog) {
  const auto log = folders_.Logs() / "unattended.txt";
  const std::string complaint =
      "error: data\\launcher.ini needs three lines: Disc 1, Disc 2, Title Update\r\n";
  SaveLauncherIni(root_, {picks_.disc1, "", picks_.update});
  EXPECT_EQ(RunUnattended(JobKind::kInstall, root_, machine_), 1);
  EXPECT_EQ(Content(log), complaint);
  SaveLauncherIni(root_, {picks_.disc1, picks_.disc2, picks_.update});
  EXPECT_EQ(RunUnattended(JobKind::kInstall, root_, machine_), 0);
  // The first complaint still stands at the start, so the second run added to the log and did not
  // replace it.
  EXPECT_THAT(Content(log), AllOf(StartsWith(complaint), EndsWith("\r\ndone\r\n")));

  machine_.avx2 = false;
  EXPECT_EQ(RunUnattended(JobKind::kAndroidBuild, root_, machine_), 1);
  EXPECT_THAT(Content(folders_.Logs() / "android_unattended.txt"), StartsWith("error: This proc"));
}

TEST_F(Unattended, ANulInThePicksIsNamedWithItsLine) {
  const auto log = folders_.Logs() / "unattended.txt";
  // The lengths are given because a NUL would otherwise end the text early. The second literal is
  // split after the mark, as "\xBFa" would be read as one longer escape.
  const std::pair<std::string, int> cases[] = {
      {std::string("C:\\a\r\nD:\\b\0\r\nE:\\c\r\n", 19), 2},
      {std::string("\xEF\xBB\xBF"
                   "a\nb\n\0c\n",
                   10),
       3}};
  for (const auto& [stored, line] : cases) {
    sarn::WriteFileText(root_ / "data/launcher.ini", stored);
    // Runs append, so the case before would otherwise still be in the log.
    fs::remove(log);
    EXPECT_EQ(RunUnattended(JobKind::kInstall, root_, machine_), 1);
    EXPECT_EQ(Content(log),
              fmt::format("error: data\\launcher.ini holds a NUL byte in line {}.\r\n", line));
  }
}

TEST_F(Unattended, TheLogTakesEachPercentOnceAndAnswersNo) {
  FileUi ui(root_ / "log");
  // Percents are cut, not rounded: 0.509 is 50 again and adds no line.
  for (const double fraction : {0.0, 0.5, 0.509, 1.0}) ui.Progress(fraction);
  ui.Stage("\u4E16");
  EXPECT_FALSE(ui.Ask("Go\non?"));
  EXPECT_EQ(Content(root_ / "log"),
            "progress: 0%\r\nprogress: 50%\r\nprogress: 100%\r\nstage: \u4E16\r\n"
            "question (answered no): Go\r\non?\r\n");
}

TEST_F(Unattended, ThePicksAreStoredInOneByteEachUnlessTheyDoNotFit) {
  const auto file = root_ / "data/launcher.ini";
  // U+00FF is the last character that fits in one byte. U+0100 does not, which turns the whole
  // file into UTF-8 behind a byte order mark, so U+00E9 becomes C3 A9 there.
  const std::pair<PickTexts, std::string> cases[] = {
      {{"caf\u00E9", " ", "\u00FF"}, "caf\xE9\r\n \r\n\xFF\r\n"},
      {{"\u00E9", "", "\u0100"}, "\xEF\xBB\xBF\xC3\xA9\r\n\r\n\xC4\x80\r\n"}};
  for (const auto& [picks, stored] : cases) {
    SaveLauncherIni(root_, picks);
    EXPECT_EQ(Content(file), stored);
    EXPECT_EQ(LoadLauncherIni(root_), picks);
  }
  sarn::WriteFileText(file, "one\ntwo");
  EXPECT_THAT(LoadLauncherIni(root_), ElementsAre("one", "two", ""));
}

TEST_F(Unattended, APickFileSavedAsUtf16IsReadAsSuch) {
  // "C:\caf\u00E9", "D:\\U0001F4BF", "E:" with CR LF, as UTF-16 in little-endian order.
  const std::string little =
      std::string("C\0:\0\\\0c\0a\0f\0\xE9\0\r\0\n\0D\0:\0\\\0\x3D\xD8\xBF\xDC\r\0\n\0E\0:\0", 36);
  // Swapping the two bytes of each unit turns the little-endian text into big-endian.
  std::string big = "\xFE\xFF";
  for (size_t at = 0; at < little.size(); at += 2) big += {little[at + 1], little[at]};
  // Little-endian text is also recognised without a mark. The disk symbol needs a surrogate pair,
  // D83D DCBF, which must be joined into one character.
  for (const std::string& stored : {"\xFF\xFE" + little, little, big}) {
    sarn::WriteFileText(root_ / "data/launcher.ini", stored);
    EXPECT_THAT(LoadLauncherIni(root_), ElementsAre("C:\\caf\u00E9", "D:\\\U0001F4BF", "E:"));
  }
}

TEST_F(Unattended, EveryLeadingByteOrderMarkIsPassedOver) {
  const std::string mark = "\xEF\xBB\xBF", text = "C:\\a\r\nD:\\b\r\nE:\r\n";
  std::string utf16 = "\xFF\xFE\xFF\xFE";
  // The text is plain ASCII, so a zero byte after each character makes it UTF-16 in little-endian
  // order.
  for (const char c : text) utf16 += {c, '\0'};
  for (const std::string& stored : {mark + mark + text, mark + mark + mark + text, utf16}) {
    sarn::WriteFileText(root_ / "data/launcher.ini", stored);
    EXPECT_THAT(LoadLauncherIni(root_), ElementsAre("C:\\a", "D:\\b", "E:"));
  }
}

}  // namespace
}  // namespace loader
