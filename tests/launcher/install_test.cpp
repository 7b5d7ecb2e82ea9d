/*
 * Runs the whole installer on small made-up discs and checks its messages, the files it leaves and
 * how it goes on after a failure. The fixture keeps the picks, the machine's answers and a
 * recording user interface; each run works on the same root folder, so a second run in a test
 * resumes from the first. What a run copied is read from the stages it reported. The last tests
 * need no installer: they cover reading program files ahead and the check of relative paths.
 */
#include <fmt/format.h>

#include <fstream>
#include <numeric>
#include <regex>

#include "launcher/install/game_start.h"
#include "launcher/install/installer.h"
#include "launcher/install/launcher_folder.h"
#include "launcher/install/safe_path.h"
#include "launcher/phone/phone_build.h"
#include "launcher/run/release_list.h"
#include "launcher/sources/blob.h"
#include "launcher/system/folder_lock.h"
#include "launcher/ui/jobs.h"
#include "launcher/ui/launcher_ini.h"
#include "support/files.h"
#include "support/text.h"
#include "tests/launcher/release_rig.h"
#include "tests/support/wait_until.h"

namespace loader {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace testing;

constexpr const char* kPackages = "content/0000000000000000/4A4B0C13/00000002";
// A first install reports this many copies and leaves this many files under the game, update and
// user folders. Resume tests subtract what should already be in place.
constexpr size_t kFilesOnTheDiscs = 4 + 2 + 4 * 3;

class Install : public ReleaseRig {
 protected:
  // Clears only the error and the stages. Progress, log lines and the files on the disk pile up
  // over the runs of a test.
  bool Succeeds() {
    error_.clear();
    ui_.stages.clear();
    return RunInstall(root_, picks_, machine_, ui_, error_);
  }

  // The text for a success matches no expected message, so an install that wrongly succeeds shows
  // up as such.
  std::string Failure() { return Succeeds() ? "<succeeded>" : error_; }

  // Picks copies of the extracted folders, which the test may then spoil.
  void PickFolders() {
    picks_ = {temp_ / "disc1", temp_ / "disc2", temp_ / "update"};
    for (const fs::path& pick : {picks_.disc1, picks_.disc2, picks_.update}) {
      // Starting from fresh copies undoes whatever an earlier call in the same test has spoiled.
      fs::remove_all(pick);
      fs::copy(Fixture(pick.filename()), pick, fs::copy_options::recursive);
    }
  }

  // Changes one bit in the middle and keeps the size, so only the digest can tell. A second call
  // restores the file, which must not be empty.
  static void FlipAByte(const fs::path& file) {
    std::string bytes = Content(file);
    bytes[bytes.size() / 2] ^= 1;
    sarn::WriteFileText(file, bytes);
  }

  void ReplacePackage(int index, const char* fixture) {
    sarn::WriteFileText(picks_.disc1 / kPackages / InstallPackageName(index),
                        Content(Fixture(fixture)));
  }

  // Alters these picked files and puts in the second install package, and returns the question
  // with which the install then stops.
  std::string QuestionWhenTheseDiffer(std::initializer_list<fs::path> picked_files,
                                      const char* package) {
    PickFolders();
    for (const fs::path& file : picked_files) FlipAByte(temp_ / file);
    ReplacePackage(1, package);
    // The question is answered with no unless a test sets `answer`, hence the stop.
    EXPECT_EQ(Failure(), "Stopped: some game files differ from a known good dump.");
    return ui_.question;
  }

  std::vector<std::string> Copied() const {
    std::vector<std::string> labels;
    for (const std::string& stage : ui_.stages) {
      // Drops the 8 characters of "Copying " and whatever follows the last " (": what remains is a
      // label such as "Disc 2: default.xex". Searching from the end allows for a name with a
      // parenthesis of its own.
      if (stage.starts_with("Copying ")) labels.push_back(stage.substr(8, stage.rfind(" (") - 8));
    }
    return labels;
  }
};

TEST_F(Install, CopiesEveryFileBuildsAndCleansUp) {
  ASSERT_TRUE(Succeeds()) << error_;
  const std::pair<fs::path, fs::path> samples[] = {
      {"game/xbox360b.pqz", "disc2/xbox360b.pqz"},
      {"game/movies/intro one.bik", "disc2/movies/intro one.bik"},
      {"game/default.xexp", "update/disc002/default.xexp"},
      {"update/update.pqz", "update/disc002/update.pqz"},
      {"user/0000000000000000/4A4B0C13/00000002/4A4B0C1300000003/maps/chained.pqz",
       "parts/4A4B0C1300000003/maps/chained.pqz"}};
  for (const auto& [copy, original] : samples) {
    // Compared inside EXPECT_TRUE, as a failed EXPECT_EQ would print megabytes of file content.
    EXPECT_TRUE(sarn::ReadFileText(root_ / "data" / copy) == Content(Fixture(original))) << copy;
  }
  EXPECT_EQ(Copied().size(), kFilesOnTheDiscs);
  EXPECT_EQ(Content(root_ / "data/installed.txt"), "sarn-recomp install 1\r\n");
  EXPECT_TRUE(IsInstalled(root_));
  // The build folder and the resume journal serve only an unfinished install and must be gone
  // after a finished one.
  EXPECT_FALSE(fs::exists(root_ / "data/build") || fs::exists(root_ / "data/install_state.txt"));

  // Progress may stand still but never fall back, and the ends of the phases must be hit exactly.
  EXPECT_TRUE(std::ranges::is_sorted(ui_.progress));
  EXPECT_THAT(ui_.progress, IsSupersetOf({0.55, 0.70, 0.97, 1.0}));
  EXPECT_EQ(ui_.stages.back(), "Done. Press Play.");
  EXPECT_THAT(ui_.lines, Contains("All files match the known good dump."));
  EXPECT_THAT(Content(root_ / "data/logs/install.log"),
              AllOf(StartsWith("---- install started\r\n"), EndsWith("---- install finished\r\n")));
}

TEST_F(Install, SaysWhichPickIsWrong) {
  const Picks good = picks_;
  const fs::path absent = temp_ / "absent";
  // With both discs absent the message names Disc 2, so that one is opened first. Disc 2 given
  // twice is recognised by its lack of install packages, not by a comparison of the picks.
  const std::pair<Picks, std::string> cases[] = {
      {{absent, absent, good.update}, "Disc 2: Could not open"},
      {{absent, good.disc2, good.update}, "Disc 1: Could not open"},
      {{good.disc2, good.disc1, good.update}, "The file picked as Disc 2 is Disc 1 (Install)."},
      {{good.disc1, Fixture("tree"), good.update}, "Disc 2 (Play) is missing game files."},
      {{good.disc2, good.disc2, good.update}, "Disc 1 (Install) has no install packages"},
      {{good.disc1, good.disc2, absent}, "Title update: Could not open"},
      {{good.disc1, good.disc2, good.disc1}, "The title update file is not an Xbox 360 package."},
      {{good.disc1, good.disc2, Fixture("looping_table.pkg")}, "Title update: Read error"},
      {{good.disc1, good.disc2, Fixture("tree")}, "The title update has no default.xexp."}};
  for (const auto& [picks, message] : cases) {
    picks_ = picks;
    EXPECT_THAT(Failure(), StartsWith(message));
    EXPECT_EQ(ui_.lines.back(), "error: " + error_);
  }
  // Every one of these mistakes is found before the first file is copied.
  EXPECT_FALSE(fs::exists(folders_.GameData()));
}

TEST_F(Install, NamesWhatADiscLacks) {
  PickFolders();
  fs::remove(picks_.disc1 / kPackages / "4A4B0C1300000002");
  EXPECT_EQ(Failure(), "Disc 1 is missing install package 4A4B0C1300000002");
  // The spoiled package stays in place for the last case, which still complains about Disc 2: its
  // list of files is checked before any package is opened.
  ReplacePackage(2, "expected.txt");
  EXPECT_THAT(Failure(), StartsWith("Disc 1 package 4A4B0C1300000002: The file is too small"));
  fs::remove_all(picks_.disc2 / "movies");
  EXPECT_EQ(Failure(), "Disc 2 is missing movies/intro one.bik. The image is incomplete.");
}

// The file in the root is found under another letter case because disc002 no longer has one. The
// three texts "wrong" mark places with lower rank; taking any of them would fail the comparison
// with the release list.
TEST_F(Install, PrefersTheSecondDiscsUpdateThenTheBareOne) {
  PickFolders();
  fs::rename(picks_.update / "disc002/update.pqz", picks_.update / "UPDATE.PQZ");
  sarn::WriteFileText(picks_.update / "disc001/update.pqz", "wrong");
  sarn::WriteFileText(picks_.update / "default.xexp", "wrong");
  EXPECT_TRUE(Succeeds()) << error_;
}

TEST_F(Install, NeedsRoomForWhatIsNotInPlaceAndThreeGigabytes) {
  constexpr uint64_t kHeadroom = uint64_t{3} << 30;
  machine_.free_bytes = 1 << 30;
  EXPECT_EQ(Failure(), "Not enough free space for the game: 3.0 GB needed, 1.0 GB free.");
  machine_.free_bytes.reset();
  ASSERT_TRUE(Succeeds()) << error_;

  // A file of the wrong size counts with its full 150,000 bytes, not just with what is missing,
  // while all the others are in place and count nothing. One byte below the sum fails, the exact
  // sum passes.
  fs::resize_file(root_ / "data/update/update.pqz", 1);
  machine_.free_bytes = kHeadroom + 149'999;
  EXPECT_THAT(Failure(), StartsWith("Not enough free space"));
  machine_.free_bytes = kHeadroom + 150'000;
  EXPECT_TRUE(Succeeds()) << error_;
}

TEST_F(Install, ACancelLeavesNoPartialFileAndTheNextRunGoesOn) {
  const fs::path part = root_ / "data/game/xbox360b.pqz.part";
  // Latches: once the partial file has been seen with content, the answer stays yes. The installer
  // deletes that file on its way out, and without the latch the cancel would seem to be withdrawn.
  ui_.cancel_when = [&, cancelled = false]() mutable {
    return cancelled = cancelled || (fs::exists(part) && fs::file_size(part) > 0);
  };
  EXPECT_EQ(Failure(), "Cancelled.");
  // A cancel is no error and is not logged as one.
  EXPECT_THAT(ui_.lines, Each(Not(StartsWith("error: "))));
  EXPECT_FALSE(fs::exists(part) || fs::exists(root_ / "data/game/xbox360b.pqz"));

  ui_.cancel_when = nullptr;
  // The leftover is 10 MiB and the real file 9, so writing over it without cutting it would leave
  // a wrong tail. The size check at the end catches that.
  sarn::WriteFileText(part, std::string(10 << 20, 's'));
  // The altered file keeps its size and its journal entry, so it is taken as it stands and the run
  // still succeeds. The cut one no longer has its recorded size and is copied again.
  FlipAByte(root_ / "data/game/audio_rel.pqz");
  fs::resize_file(root_ / "data/game/default.xex", 1);
  ASSERT_TRUE(Succeeds()) << error_;
  EXPECT_EQ(Copied().size(), kFilesOnTheDiscs - 2) << "a recorded file is not read again";
  EXPECT_THAT(Copied(), IsSupersetOf({"Disc 2: default.xex", "Disc 2: xbox360b.pqz"}));
  EXPECT_EQ(fs::file_size(root_ / "data/game/xbox360b.pqz"), 9u << 20);
}

TEST_F(Install, AFileOfTheRightSizeThatTheJournalLacksIsCopiedAgain) {
  // A generator that fails stops the install after the copying, which leaves the files and the
  // journal for the next run. Several tests below use this.
  SetTool(generator_, "exit 1");
  ASSERT_FALSE(Succeeds());
  const fs::path executable = root_ / "data/game/default.xex";
  const std::string recorded = Content(folders_.ResumeJournal());
  std::string journal;
  for (const std::string_view line : sarn::SplitLines(recorded)) {
    // Keeps every record but that of the executable.
    if (!line.ends_with(executable.string())) (journal += line) += "\r\n";
  }
  sarn::WriteFileText(folders_.ResumeJournal(), journal);
  // The right size alone must not be enough: without a record the file is fetched again, and so
  // the flipped byte is gone.
  FlipAByte(executable);
  ASSERT_FALSE(Succeeds());
  EXPECT_THAT(Copied(), ElementsAre("Disc 2: default.xex"));
  EXPECT_EQ(Content(executable), Content(Fixture("disc2/default.xex")));
}

TEST_F(Install, TheResumeJournalCountsUpToItsFirstDamagedLine) {
  SetTool(generator_, "exit 1");
  ASSERT_FALSE(Succeeds());
  const std::string journal = Content(folders_.ResumeJournal());
  const size_t second = journal.find('\n') + 1;
  // The second record again, with a size that a stream would read as 2^64 - 5.
  std::string negative = journal.substr(second, journal.find('\n', second) - second);
  // Replaces the text from the first blank up to the second: in "ab 12 p" that is " 12", which
  // leaves "ab -5 p".
  negative.replace(negative.find(' '),
                   negative.find(' ', negative.find(' ') + 1) - negative.find(' '), " -5");
  for (const std::string& damaged : {std::string("digest size path\r"), negative}) {
    SCOPED_TRACE(damaged);
    std::string altered = journal;
    // The damaged line goes in after the first record. Only that record counts, although the good
    // ones follow, so all files but one are copied again.
    altered.insert(second, damaged + "\n");
    sarn::WriteFileText(folders_.ResumeJournal(), altered);
    ASSERT_FALSE(Succeeds());
    EXPECT_EQ(Copied().size(), kFilesOnTheDiscs - 1);
  }
}

TEST_F(Install, OnResumeProgressRisesByTheSizeOfEachFileInPlace) {
  SetTool(generator_, "exit 1");
  ASSERT_FALSE(Succeeds());
  // Drops the first run's values, so that the list starts with the second run's.
  ui_.progress.clear();
  ASSERT_FALSE(Succeeds());
  ASSERT_THAT(Copied(), IsEmpty());
  std::vector<uint64_t> sizes;
  for (const fs::path& folder : {folders_.GameData(), folders_.UpdateData(), folders_.UserData()}) {
    for (const auto& file : fs::recursive_directory_iterator(folder)) {
      if (file.is_regular_file()) sizes.push_back(file.file_size());
    }
  }
  // The loops below rely on this: one value of progress for each file in place.
  ASSERT_EQ(sizes.size(), kFilesOnTheDiscs);
  const uint64_t total = std::accumulate(sizes.begin(), sizes.end(), uint64_t{0});
  ASSERT_GE(ui_.progress.size(), kFilesOnTheDiscs);
  std::vector<uint64_t> rises;
  double before = 0;
  for (size_t i = 0; i < kFilesOnTheDiscs; ++i) {
    // Maps the overall progress back to the share of the copy phase, from 0 to 1. The rise since
    // the value before, times the total, is the size of one file; rounding removes the error of
    // the floating-point steps.
    const double fraction =
        (ui_.progress[i] - kCopyProgress.begin) / (kCopyProgress.end - kCopyProgress.begin);
    rises.push_back(std::llround((fraction - before) * static_cast<double>(total)));
    before = fraction;
  }
  // The order does not matter, as the folders are walked here in another order than the
  // installer's.
  EXPECT_THAT(rises, UnorderedElementsAreArray(sizes));
  EXPECT_DOUBLE_EQ(ui_.progress[kFilesOnTheDiscs - 1], kCopyProgress.end);
}

TEST_F(Install, TheQuestionGivesAtMostFiveExamples) {
  // Four altered files and two members of the package make six, and the text stops after five.
  EXPECT_EQ(QuestionWhenTheseDiffer({"disc2/audio_rel.pqz", "disc2/movies/intro one.bik",
                                     "disc2/xbox360b.pqz", "update/disc002/update.pqz"},
                                    "zeroed_members.pkg"),
            "6 file(s) differ from a known good dump of the game, for example:\n\n"
            "  Disc 2: audio_rel.pqz\n  Disc 2: movies/intro one.bik\n  Disc 2: xbox360b.pqz\n"
            "  TU: update.pqz\n  Disc 1: 4A4B0C1300000001/maps/chained.pqz\n\n"
            "A damaged or modified dump can crash or misbehave. Continue anyway?");
}

TEST_F(Install, AWrongExecutableWithdrawsTheOldInstallAndTheRightOneIsCopiedAgain) {
  const std::array<std::string, 3> cases[] = {
      {"update/disc002/default.xexp", "TU: default.xexp", "Your title update is not"},
      {"disc2/default.xex", "Disc 2: default.xex", "Your Disc 2 executable (default.xex) differs"}};
  // The picks must be copies, since the loop changes them in place.
  PickFolders();
  ASSERT_TRUE(Succeeds()) << error_;
  for (const auto& [file, label, message] : cases) {
    FlipAByte(temp_ / file);
    EXPECT_THAT(Failure(), StartsWith(message));
    // The marker of the install that had worked must not outlive a run that failed.
    EXPECT_FALSE(IsInstalled(root_));
    // The second flip puts the right byte back. The wrong executable is still in the install
    // folder, so exactly this one file has to be copied anew.
    FlipAByte(temp_ / file);
    EXPECT_TRUE(Succeeds()) << error_;
    EXPECT_THAT(Copied(), ElementsAre(label));
  }
}

// Other recorded files are accepted by their size, but the executables are hashed again where they
// lie, because the code is generated from them. This run only reports the difference; it does not
// fetch the file again.
TEST_F(Install, AnExecutableAlteredInPlaceIsCaughtThoughItsJournalEntryIsRight) {
  SetTool(generator_, "exit 1");
  ASSERT_THAT(Failure(), StartsWith("Codegen failed"));
  FlipAByte(root_ / "data/game/default.xex");
  EXPECT_THAT(Failure(), StartsWith("Your Disc 2 executable (default.xex) differs"));
  EXPECT_THAT(Copied(), IsEmpty());
}

TEST_F(Install, OtherDifferencesAreTheUsersCallAndUnlistedMembersAreNone) {
  // The package holds a member that the release list does not name. It is not among the two
  // differences, and yet it is unpacked, as the last line shows.
  EXPECT_EQ(QuestionWhenTheseDiffer({"disc2/audio_rel.pqz", "update/disc002/update.pqz"},
                                    "unlisted_member.pkg"),
            "2 file(s) differ from a known good dump of the game, for example:\n\n"
            "  Disc 2: audio_rel.pqz\n  TU: update.pqz\n\n"
            "A damaged or modified dump can crash or misbehave. Continue anyway?");
  ui_.answer = true;
  EXPECT_TRUE(Succeeds()) << error_;
  EXPECT_TRUE(fs::exists(folders_.Packages() / "4A4B0C1300000001/good"));
}

TEST_F(Install, EveryListedMemberOfAPackageMustBeWritten) {
  PickFolders();
  ReplacePackage(2, "empty_table.pkg");
  EXPECT_EQ(Failure(),
            "Disc 1 package 4A4B0C1300000002 has no maps/chained.pqz, which the release list "
            "names. The disc is damaged or incomplete.");
  EXPECT_FALSE(IsInstalled(root_));

  // The new line asks package 0 for a file it lacks. Package 2 is still the empty one, but package
  // 0 is now named first. The bell character in the name is shown as \x07.
  std::ofstream(folders_.ReleaseList(), std::ios::app) << "part 1 x 4A4B0C1300000000/bell\a\n";
  EXPECT_THAT(Failure(), StartsWith("Disc 1 package 4A4B0C1300000000 has no bell\\x07, which "));
}

TEST_F(Install, ANameWithALineEndKeepsTheErrorOnTheLogsLastLine) {
  PickFolders();
  ReplacePackage(1, "broken_member.pkg");
  // An unattended run takes its picks from the launcher's ini file and not from the fixture.
  SaveLauncherIni(root_, {sarn::PathToUtf8(picks_.disc1), sarn::PathToUtf8(picks_.disc2),
                          sarn::PathToUtf8(picks_.update)});
  EXPECT_EQ(RunUnattended(JobKind::kInstall, root_, machine_), 1);
  const std::string log = Content(folders_.Logs() / "unattended.txt");
  // The line feed in the member's name is escaped. Written as it is, it would split the message,
  // and the last line of the log would no longer begin with "error: ".
  EXPECT_EQ(sarn::SplitLines(log).back(), "error: Package file line\\x0abreak is truncated.");
}

TEST_F(Install, APackageWithAnEscapingNameIsNotUnpackedAtAll) {
  PickFolders();
  ReplacePackage(0, "escaping.pkg");
  EXPECT_EQ(Failure(), R"(Disc 1 package 4A4B0C1300000000: "..\..\x" is not a safe file name.)");
  // The names are checked before anything is written, so not even the folder for packages exists.
  EXPECT_FALSE(fs::exists(folders_.Packages()));
}

TEST_F(Install, APackageWithTwoMembersForOneWindowsFileIsNotUnpackedAtAll) {
  PickFolders();
  // Windows ignores letter case and drops dots and blanks at the end of a name. In the last pair
  // the first name is the one under which the second would be written while it is still
  // incomplete.
  const std::pair<std::string, std::string> cases[] = {{"part.pqz", "PART.PQZ"},
                                                       {"part.pqz", "part.pqz."},
                                                       {"maps/empty", "Maps/Empty "},
                                                       {"part.pqz.part", "part.pqz"}};
  for (size_t number = 0; number < std::size(cases); ++number) {
    ReplacePackage(1, fmt::format("shared_file_{}.pkg", number).c_str());
    EXPECT_EQ(Failure(), fmt::format("Disc 1 package 4A4B0C1300000001: \"{}\" and \"{}\" would be "
                                     "written to the same file.",
                                     cases[number].first, cases[number].second));
    // Had the check come member by member, the first of the two would already be there.
    EXPECT_FALSE(fs::exists(folders_.Packages() / "4A4B0C1300000001"));
  }
}

TEST_F(Install, FailsWhenAFileOrTheMarkerCannotBeWritten) {
  const std::pair<fs::path, std::string> cases[] = {
      {root_ / "data/game/default.xex.part", "Could not create "},
      {root_ / "data/game/default.xexp", "Could not write "},
      {root_ / "data/installed.txt", "Could not write "}};
  for (const auto& [obstacle, message] : cases) {
    // A folder in the place of a file, with something inside it, cannot simply be overwritten or
    // removed as an empty one could.
    fs::create_directories(obstacle / "in the way");
    EXPECT_EQ(Failure(), message + obstacle.string());
    fs::remove_all(obstacle);
  }
  EXPECT_TRUE(Succeeds()) << error_;
  // Each failed run got further than the one before and kept its copies, so nothing is left to
  // copy at the end.
  EXPECT_THAT(Copied(), IsEmpty());
}

TEST_F(Install, AFolderPathTooLongForWindowsIsRefusedBeforeAnyCopy) {
  fs::path root = root_;
  // Renames the root to a name of the given length and installs there. Whatever was in the folder
  // moves along.
  const auto install_in = [&](size_t name_length) {
    const fs::path renamed = temp_ / std::string(name_length, 'r');
    fs::rename(root, renamed);
    root = renamed;
    error_.clear();
    return RunInstall(root, picks_, machine_, ui_, error_);
  };
  const size_t long_name = 200;
  ASSERT_FALSE(install_in(long_name));
  std::smatch figures;
  ASSERT_TRUE(std::regex_search(
      error_, figures,
      std::regex(R"(^The launcher folder's path is (\d+) characters too long: the install would )"
                 R"(make (.+) \((\d+) characters\), and Windows takes at most 259\.)")))
      << error_;
  // The matches point into `error_`, so they are used up before the next install clears it.
  const size_t excess = std::stoul(figures[1]);
  // The message must agree with itself: the path it quotes is as long as it says, the limit of 259
  // plus the excess.
  EXPECT_EQ(figures[2].length(), 259 + excess);
  EXPECT_EQ(std::stoul(figures[3]), 259 + excess);
  EXPECT_TRUE(figures[2].str().starts_with(root.string()));
  EXPECT_FALSE(fs::exists(root / "data/game"));

  // Tests both sides of the limit. If the excess were 40, a name of 161 characters would still be
  // one too long, and 160 would just fit.
  ASSERT_FALSE(install_in(long_name - excess + 1));
  EXPECT_THAT(error_, StartsWith("The launcher folder's path is 1 characters too long"));
  EXPECT_TRUE(install_in(long_name - excess)) << error_;
}

// The faults are added in reverse order and none is repaired, so each new message shows that its
// check comes before those already seen.
TEST_F(Install, ChecksTheProcessorThenTheLibrariesThenTheRelease) {
  // Every line can be read, but "Gen" with a capital is no known kind. The list thus has no
  // generator entry and is damaged as a whole, without a line number.
  sarn::WriteFileText(folders_.ReleaseList(), "disc2 1 a x\npart 1 a x\ntu 1 a x\nGen 1 a x\n");
  EXPECT_EQ(Failure(), folders_.ReleaseList().string() + " is damaged.");
  fs::remove(root_ / "tools/game_dll/fs/sarn_pch.h");
  EXPECT_EQ(Failure(), R"(The launcher folder is incomplete: tools\game_dll\fs\sarn_pch.h is )"
                       "missing. Unpack the whole release zip again.");
  machine_.missing_library = "vcruntime140_1.dll";
  EXPECT_THAT(Failure(), HasSubstr("is not installed (vcruntime140_1.dll is missing)"));
  machine_.avx2 = false;
  EXPECT_THAT(Failure(), StartsWith("This processor has no AVX2."));
}

TEST_F(Install, TheReleaseListPassesOverCommentsAndUnknownKindsAndKeepsBlanksInPaths) {
  sarn::WriteFileText(
      folders_.ReleaseList(),
      "#tu 9 z comment\r\n\r\n \t\r\ndisc2 1 old a b \r\ndisc2\t5000000000  new \t a b \r\n"
      "Gen 7 z capital\nlater x\npart 2 p p\ntu 3 t t\ngen 100 g g");
  ExpectedTables tables;
  ASSERT_TRUE(tables.Load(folders_.ReleaseList(), error_)) << error_;
  EXPECT_THAT(tables.disc2, ElementsAre(Pair("a b ", Field(&Expected::sha256, "new"))));
  // 5,000,000,000 + 2 + 3: the generated file's 100 bytes are not copied and do not count. The sum
  // is larger than 32 bits can hold.
  EXPECT_EQ(tables.TotalCopyBytes(), 5'000'000'005u);
}

TEST_F(Install, AReleaseListLineThatCannotBeReadWholeIsNamed) {
  const std::string list = Content(folders_.ReleaseList());
  const size_t xbox360b = list.find(" xbox360b.pqz");
  ASSERT_NE(xbox360b, list.npos);
  const size_t line_start = list.rfind('\n', xbox360b) + 1;
  const std::string line = list.substr(line_start, list.find('\n', xbox360b) - line_start);
  // Counts the line feeds before the line; the first line has the number 1.
  const auto number = std::ranges::count(list.substr(0, line_start), '\n') + 1;
  // "disc2 <size> <digest> xbox360b.pqz"
  const size_t size_end = line.find(' ', 6);
  const std::string size = line.substr(6, size_end - 6);
  const std::string rest = line.substr(size_end);
  // Guards the cuts above, which rely on the exact form of this line.
  ASSERT_EQ(line.substr(0, 6) + size, "disc2 9437184");
  // A no-break space is no separator, a size consists of digits alone, and a line without its path
  // is incomplete.
  const std::string damaged[] = {
      "disc2\u00a0 " + size + rest,
      "disc2\u00a0" + size + rest,
      "disc2 9,437,184" + rest,
      "disc2 " + size + "\u00a0" + rest.substr(1),
      "disc2 -5" + rest,
      "disc2 +5" + rest,
      "disc2 5x" + rest,
      "disc2 " + size + rest.substr(0, rest.rfind(' ')),
  };
  const std::string message =
      fmt::format("{} is damaged in line {}.", folders_.ReleaseList().string(), number);
  for (const std::string& spoiled : damaged) {
    SCOPED_TRACE(spoiled);
    std::string altered = list;
    altered.replace(line_start, line.size(), spoiled);
    sarn::WriteFileText(folders_.ReleaseList(), altered);
    ExpectedTables tables;
    EXPECT_FALSE(tables.Load(folders_.ReleaseList(), error_));
    EXPECT_EQ(error_, message);
  }
  // The last spoiled list is still on the disk: the install refuses it with the same message
  // before it copies anything.
  EXPECT_EQ(Failure(), message);
  EXPECT_FALSE(fs::exists(folders_.Data() / "game"));
}

TEST_F(Install, IsFinishedOnlyWithTheLibraryAndTheExactMarker) {
  // The marker is right, but the game library is missing. Once that exists, even empty, the
  // install counts as finished; what follows the marker's first line does not matter.
  sarn::WriteFileText(folders_.InstallMarker(), "sarn-recomp install 1\nmore");
  EXPECT_FALSE(IsInstalled(root_));
  sarn::WriteFileText(root_ / "sarn_game.dll", "");
  EXPECT_TRUE(IsInstalled(root_));
  for (const char* marker : {"", "sarn-recomp install 1 \r\n", "sarn-recomp install 2"}) {
    sarn::WriteFileText(folders_.InstallMarker(), marker);
    EXPECT_FALSE(IsInstalled(root_)) << marker;
  }
}

TEST_F(Install, TheHostStartsInTheRootWithItsFlags) {
  EXPECT_FALSE(LaunchGame(root_, error_));
  EXPECT_EQ(error_, "Could not start sarn_fast.exe");
  // The program creates its file in whatever folder it runs in, so finding it in the root proves
  // the working folder.
  SetTool(root_ / "sarn_fast.exe", "touch started");
  ASSERT_TRUE(LaunchGame(root_, error_, std::array{"--extra"s}));
  // LaunchGame returns without waiting for the program, hence the polling.
  ASSERT_TRUE(sarn::test::WaitUntil([&] { return fs::exists(root_ / "started"); }));
  // The first field is the working folder, and ~ is written for the root. The caller's own
  // arguments come last.
  EXPECT_THAT(Calls("sarn_fast.exe"),
              ElementsAre("~|--game_data_root=~/data/game|--user_data_root=~/data/user|"
                          "--update_data_root=~/data/update|--log_file=~/data/logs/sarn.log|"
                          "--sarn_native_spirv_dir=~/data/spirv|--gpu_plugin=xenos|--headless=true|"
                          "--log_level=info|--log_max_file_size_mb=256|--log_max_files=2|"
                          "--input_backend=xinput|--sarn_native=on|--sarn_fps_limit=0|"
                          "--gpu_skip_rendering=true|--gpu_skip_rendering_lag_ms=4|--vsync=false|"
                          "--sarn_native_vsync=false|--extra"));
  EXPECT_TRUE(fs::exists(root_ / "data/spirv") && fs::exists(root_ / "data/user"));
}

TEST_F(Install, NoRunWorksBesideAnotherLauncherInTheDataFolder) {
  ASSERT_TRUE(sarn::CreateFolders(folders_.Data()));
  std::string reason;
  std::unique_ptr<FolderLock> other = FolderLock::Take(folders_.DataLock(), reason);
  ASSERT_TRUE(other) << reason;
  const std::string busy = "Another launcher is at work in " + folders_.Data().string() +
                           ". Wait until it has finished, then try again.";
  EXPECT_EQ(Failure(), busy);
  EXPECT_FALSE(fs::exists(folders_.GameData()));
  // The phone builds use the same data folder and must respect the same lock, not just the
  // install.
  for (const auto build : {RunAndroidBuild, RunIphoneBuild}) {
    std::string error;
    EXPECT_FALSE(build(folders_, machine_, ui_, error));
    EXPECT_EQ(error, busy);
  }
  other.reset();
  EXPECT_TRUE(Succeeds()) << error_;
}

TEST(ReadProgramFilesAhead, ReadsTheHostAndTheLibrariesBesideIt) {
  const sarn::test::TempFolder root;
  // The ending of a library may have any letter case, the host's name may not. A bare ".dll" is a
  // name without an ending, and subfolders are not entered.
  for (const char* name : {"a.DLL", "b.so", "c.dylib", "sarn_fast.exe", "SARN_FAST.exe",
                           "sarn_fast.exe.txt", ".dll", "x.dll.txt", "sub/d.dll"}) {
    sarn::WriteFileText(root / name, "MZ");
  }
  sarn::WriteFileText(root / "empty.dll", "");
  // Says it holds a page, but gives fewer bytes: a file that cannot be read whole is no failure.
  fs::create_symlink("/sys/devices/system/cpu/online", root / "short.so");
  std::vector<std::string> read;
  for (const fs::path& file : ReadProgramFilesAhead(root.path()))
    read.push_back(file.filename().string());
  EXPECT_THAT(read, UnorderedElementsAre("a.DLL", "b.so", "c.dylib", "sarn_fast.exe", "empty.dll",
                                         "short.so"));
}

// Fails to read the piece at `failing`, and notes where each read began and how long it was.
class PatchyBlob final : public Blob {
 public:
  PatchyBlob(uint64_t size, uint64_t failing) : size_(size), failing_(failing) {}
  bool Read(uint64_t offset, std::span<uint8_t> buffer) override {
    reads.emplace_back(offset, buffer.size());
    // The failure depends on where a read begins, so only a read starting exactly at `failing`
    // fails. The list holds that read too.
    return offset != failing_;
  }
  uint64_t Size() const override { return size_; }

  std::vector<std::pair<uint64_t, size_t>> reads;

 private:
  uint64_t size_;
  uint64_t failing_;
};

TEST(ReadProgramFilesAhead, APieceThatFailsIsPassedOverAfterOneThatWasRead) {
  // Ten bytes in pieces of four: reads at 0, 4 and 8, the last one cut to 2. The failure at 4 must
  // not end the loop.
  PatchyBlob blob(10, 4);
  std::array<uint8_t, 4> buffer{};
  ReadThrough(blob, buffer);
  EXPECT_THAT(blob.reads, ElementsAre(Pair(0, 4), Pair(4, 4), Pair(8, 2)));
}

TEST(SafePath, RefusesWhateverCouldLeaveTheFolderOrReachADevice) {
  // The suffix s keeps the NUL inside "a\0b"; a plain literal would end there. Windows reserves
  // device names whatever their case or ending, also with a blank before the dot or with a
  // superscript digit.
  for (const std::string& path : {""s, ".."s, "a/../b"s, "a/.. /b"s, "."s, "/a"s, "a//b"s, "a/"s,
                                  "a\\b"s, "C:x"s, "a:stream"s, "a\0b"s, "NUL"s, "a/con.txt"s,
                                  "aux .tar.gz/b"s, "Com1"s, "lpt\u00B2"s, "CONOUT$"s}) {
    EXPECT_FALSE(IsSafeRelativePath(path)) << path;
  }
  // Near misses that must pass: names that only begin like a device, two digits after "com", and
  // dots that are part of a longer name.
  for (const char* path : {"a", "a b/c.d", "..a/.b", "console", "com", "common.pqz", "com10"}) {
    EXPECT_TRUE(IsSafeRelativePath(path)) << path;
  }
}

}  // namespace
}  // namespace loader
