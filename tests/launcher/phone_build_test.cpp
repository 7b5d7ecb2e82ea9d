/*
 * Runs the Android and iPhone builds against a release in a temporary folder whose tools are shell
 * scripts, then checks the files, messages and tool runs that result. The fixture installs that
 * release before a test body starts. A test then saves shaders, may swap a tool or spoil a file,
 * and builds, often several times, because much of what is checked is what a later build keeps or
 * makes again. Builds share state through the pack and app folders on disk. The last tests leave
 * the builds aside and check the ZIP writer, partly through a Python reader.
 */
#include "launcher/phone/phone_build.h"

#include <fmt/core.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "launcher/install/installer.h"
#include "launcher/phone/zip_writer.h"
#include "support/files.h"
#include "tests/launcher/release_rig.h"

namespace loader {
namespace {

namespace fs = std::filesystem;
using sarn::FileExists;
using sarn::WriteFileText;
using testing::Contains;
using testing::HasSubstr;
using testing::StartsWith;

// A saved shader is its own HLSL here. Its module is an empty one, and for the iPhone, where
// nothing reads it, the HLSL that reached the compiler. The compiler keeps a copy of each HLSL
// in "given".
class PhoneBuild : public ReleaseRig {
 protected:
  // Empty files are enough for the builds to go through, so a test writes content only where it
  // matters to that test.
  PhoneBuild() {
    for (const char* name :
         {"android/link/libsarn_fast.so", "android/link/libquorruntime.so", "android/SARN.apk",
          "android/interface/sarn_game.exports", "android/include/simde/x86/sse4.1.h",
          "ios/SARN.app/sarn", "ios/SARN.app/libquorruntime.dylib", "ios/SARN.app/Info.plist",
          "ios/SARN.app/libquorgpu-xenos.dylib", "ios/SARN.app/libMoltenVK.dylib",
          "ios/libSystem_ios.tbd", "ios/interface/sarn_game.undefs",
          "ios/include/simde/x86/sse4.1.h"}) {
      WriteFileText(root_ / name, "");
    }
    WriteFileText(folders_.Tools() / "shader_common.h", "(1ull << semanticIndex)");
    SetTool(folders_.Tools() / "XenosRecomp.exe", R"(cp "$1" "$2")");
    // The last two arguments are the output and the input, whatever options come before them: with
    // ten arguments, a shift by 8 leaves those two as $1 and $2. The output is written before the
    // search for "broken" decides the exit status, so a failing compile still leaves a file
    // behind.
    SetTool(folders_.Tools() / "dxc.exe", R"(
      shift $(($# - 2))
      mkdir -p "$root/given" && cp "$2" "$root/given/${2##*/}"
      case $PWD in
        *ios) cp "$2" "$1" ;;
        *) printf '\3\2\43\7\0\0\1\0\0\0\0\0\1\0\0\0\0\0\0\0' >"$1" ;;
      esac
      ! grep -q broken "$2")");
    // GoogleTest's fatal assertions cannot be used in a constructor. A failed install is reported
    // here, and the test body runs all the same.
    EXPECT_TRUE(RunInstall(root_, picks_, machine_, ui_, error_)) << error_;
  }

  // Both builds read the default folder. A shader meant for one phone alone goes into that phone's
  // own shader_cache.
  void Save(const std::string& name, const std::string& hlsl = "",
            const fs::path& folder = "data/shader_cache") {
    WriteFileText(root_ / folder / (name + ".bin"), hlsl);
  }

  // The build's error; empty when it succeeded.
  std::string Build(decltype(RunAndroidBuild)* build) {
    // Lines of an earlier build could otherwise satisfy a check that is meant for the latest one.
    ui_.lines.clear();
    std::string error;
    const bool built = build(folders_, machine_, ui_, error);
    // Success has to go with an empty message and failure with some text. That lets the tests
    // compare with an empty string and still know the result.
    EXPECT_EQ(built, error.empty());
    return error;
  }

  const fs::path pack_ = root_ / "android/pack";
  const fs::path app_ = root_ / "iphone/Payload/SARN.app";
};

// The faults pile up from one build to the next, so the order matters: when the header is bad
// there are still no shaders, and when the simde file is gone the header is still bad. Each new
// message thus also shows that its check comes before the one for the older fault.
TEST_F(PhoneBuild, SaysWhatItLacks) {
  EXPECT_THAT(Build(RunAndroidBuild), StartsWith("No shaders yet: "));
  EXPECT_FALSE(FileExists(pack_ / "pack.txt"));
  WriteFileText(folders_.Tools() / "shader_common.h", "text");
  EXPECT_THAT(Build(RunAndroidBuild), StartsWith("Unexpected shader_common.h (no 1ull shift) in "));
  WriteFileText(folders_.Tools() / "shader_common.h", "vk::RawBufferLoad<float2>(elsewhere)");
  EXPECT_THAT(Build(RunIphoneBuild), StartsWith("Unexpected shader_common.h in "));
  fs::remove(root_ / "android/include/simde/x86/sse4.1.h");
  EXPECT_EQ(
      Build(RunAndroidBuild),
      R"(This download has no Android files (android\include\simde\x86\sse4.1.h is missing).)");
  fs::remove(folders_.InstallMarker());
  EXPECT_EQ(Build(RunIphoneBuild),
            "Set up the game on this computer first (Install), then build for iPhone.");
}

// One failure is accepted from fifty shaders upwards. vs_0 to vs_47 and ps_bad make 49, where one
// failure is too many; vs_48 makes it one in 50, and the same failure no longer stops the build.
TEST_F(PhoneBuild, ToleratesOneFailedShaderInFifty) {
  for (int i = 0; i < 48; ++i) Save(fmt::format("vs_{}", i));
  Save("ps_bad", "broken");
  Save("VS_ignored");
  EXPECT_THAT(Build(RunAndroidBuild), StartsWith("1 shaders could not be translated (see "));
  EXPECT_TRUE(FileExists(folders_.Build() / "spirv_android/ps_bad.log"));
  Save("vs_48");
  EXPECT_EQ(Build(RunAndroidBuild), "");
  Save("vs_49");
  EXPECT_EQ(Build(RunAndroidBuild), "");
  // The total is vs_0 to vs_49 plus ps_bad, which is 51, so VS_ignored is not counted: the prefix
  // has to be lower case. Only vs_49 is new, while ps_bad still counts as failed.
  EXPECT_THAT(ui_.lines, Contains(StartsWith("Shaders: 51, 1 newly translated, 1 failed")));
  // There are fifty modules for 51 shaders: what the compiler wrote for ps_bad before it failed
  // must not stay in the pack.
  EXPECT_EQ(std::distance(fs::directory_iterator(pack_ / "spirv"), {}), 50);
}

TEST_F(PhoneBuild, AndroidLibraryIsRebuiltOnlyForANewHost) {
  Save("vs_A");
  ASSERT_EQ(Build(RunAndroidBuild), "");
  EXPECT_EQ(Content(pack_ / "pack.txt"),
            "sarn-recomp android pack 1\r\n"
            "shell e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\r\n");
  // The log also holds the links of earlier builds, so the checks compare with this count instead
  // of a fixed number.
  const size_t links = Calls("lld-link.exe").size();
  ASSERT_EQ(Build(RunAndroidBuild), "");
  EXPECT_EQ(Calls("lld-link.exe").size(), links);
  // New content in the host library is what makes the linked library out of date; the shaders are
  // the same as before.
  WriteFileText(root_ / "android/link/libsarn_fast.so", "newer");
  ASSERT_EQ(Build(RunAndroidBuild), "");
  EXPECT_EQ(Calls("lld-link.exe").size(), links + 1);
  // Reuse needs both the record and the library. With either one gone the next build links once
  // more, although the host is unchanged. The count is taken anew in each round because the round
  // before added a link.
  for (const char* name : {"pack.txt", "libsarn_game.so"}) {
    fs::remove(pack_ / name);
    const size_t before = Calls("lld-link.exe").size();
    ASSERT_EQ(Build(RunAndroidBuild), "") << name;
    EXPECT_EQ(Calls("lld-link.exe").size(), before + 1) << name;
  }
}

// Covers a record with two shell lines that disagree. The build has to go by the later one,
// whether that one fits the current host or not.
TEST_F(PhoneBuild, TheLastShellLineOfThePackRecordWins) {
  Save("vs_A");
  ASSERT_EQ(Build(RunAndroidBuild), "");
  const std::string record = Content(pack_ / "pack.txt");
  const std::string other_host = "shell " + std::string(64, '0') + "\r\n";
  const size_t second_line = record.find('\n') + 1;
  // The first case puts the foreign line between the heading and the true shell line, so the true
  // one is last and nothing is linked. The second appends the foreign line, which then counts, and
  // costs one link. Each round writes the whole record anew, so neither case depends on what the
  // other left.
  const std::pair<std::string, size_t> cases[] = {
      {record.substr(0, second_line) + other_host + record.substr(second_line), 0},
      {record + other_host, 1}};
  for (const auto& [altered, relinks] : cases) {
    WriteFileText(pack_ / "pack.txt", altered);
    const size_t links = Calls("lld-link.exe").size();
    ASSERT_EQ(Build(RunAndroidBuild), "") << altered;
    EXPECT_EQ(Calls("lld-link.exe").size(), links + relinks) << altered;
  }
}

TEST_F(PhoneBuild, AFailureNamesTheFirstFailedShaderAndWhatItsToolSaid) {
  for (const char* name : {"vs_A", "vs_B", "vs_C"}) Save(name);
  const fs::path work = folders_.Build() / "spirv_android";
  // Builds the expected start of the message. The shader is named by its full path in
  // data/shader_cache, and the tool's own words are to follow after the line break.
  const auto head = [&](int failed, const char* first) {
    return fmt::format("{} shaders could not be translated (see {}). Translating {} failed:\n",
                       failed, work.string(),
                       (folders_.Data() / "shader_cache" / first).string() + ".bin");
  };
  SetTool(folders_.Tools() / "XenosRecomp.exe", R"(
    case $1 in
      *vs_A*) echo translated; cp "$1" "$2" ;;
      *) echo "${1##*/} is no shader container"; exit 1 ;;
    esac)");
  // Both vs_B and vs_C fail, and the message quotes vs_B alone. Two failures in three are far
  // beyond the tolerated share.
  EXPECT_EQ(Build(RunAndroidBuild), head(2, "vs_B") + "vs_B.bin is no shader container\n");
  EXPECT_FALSE(FileExists(work / "vs_A.log")) << "a shader that compiled keeps no log";
  EXPECT_TRUE(FileExists(work / "vs_C.log"));

  // A full disk leaves nothing in the log. The pack was not finished, so all three are tried.
  SetTool(folders_.Tools() / "XenosRecomp.exe", "exit 1");
  // The tool now fails without a word, so there is no output to quote. With only 1 MiB reported as
  // free, the message has to blame the disk instead.
  machine_.free_bytes = 1 << 20;
  EXPECT_EQ(Build(RunAndroidBuild),
            head(3, "vs_A") + "The disk that holds " + work.string() + " is full.");
}

// Modules made for one host must not be mixed with those for the next. A changed host library
// therefore clears the whole pack, and the shaders are compiled again even though their sources
// are the same.
TEST_F(PhoneBuild, ANewHostEmptiesTheAndroidPackFirst) {
  Save("vs_A");
  ASSERT_EQ(Build(RunAndroidBuild), "");
  // This module differs from the fixture's in one byte, which is enough to tell a newly compiled
  // shader from a kept one.
  SetTool(folders_.Tools() / "dxc.exe", R"(
    shift $(($# - 2))
    printf '\3\2\43\7\0\0\1\0\0\0\0\0\2\0\0\0\0\0\0\0' >"$1")");
  const std::string for_the_old_host = Content(pack_ / "spirv/vs_A.spv");
  WriteFileText(pack_ / "left by an older launcher", "");
  WriteFileText(root_ / "android/link/libsarn_fast.so", "newer");
  ASSERT_EQ(Build(RunAndroidBuild), "");
  EXPECT_NE(Content(pack_ / "spirv/vs_A.spv"), for_the_old_host);
  EXPECT_FALSE(FileExists(pack_ / "left by an older launcher"));
}

// A finished file is reused only while its bytes are still those that were built. The expected
// result is the file's earlier content, so the scripted tools have to give the same output each
// time.
TEST_F(PhoneBuild, AFileCutShortOrChangedSinceItsBuildIsMadeAgain) {
  // The text must not be empty here: for the iPhone the module is the HLSL itself, and an empty
  // module would leave nothing to spoil.
  Save("vs_A", "float4 main()");
  ASSERT_EQ(Build(RunAndroidBuild), "");
  ASSERT_EQ(Build(RunIphoneBuild), "");
  const std::function<void(const fs::path&)> spoilers[] = {
      [](const fs::path& file) { fs::resize_file(file, 0); },
      [](const fs::path& file) {
        // Flipping one bit of the last byte keeps the file's size, so a check of the size alone
        // would miss this change.
        std::string bytes = Content(file);
        bytes.back() ^= 1;
        WriteFileText(file, bytes);
      }};
  const std::pair<decltype(RunAndroidBuild)*, fs::path> made[] = {
      {RunAndroidBuild, pack_ / "libsarn_game.so"},
      {RunAndroidBuild, pack_ / "spirv/vs_A.spv"},
      {RunIphoneBuild, app_ / "sarn_game.dylib"},
      {RunIphoneBuild, app_ / "spirv/vs_A.spv"},
  };
  for (const auto& spoil : spoilers) {
    for (const auto& [build, file] : made) {
      SCOPED_TRACE(file);
      const std::string whole = Content(file);
      // On an empty file the truncation would change nothing, and taking the last byte would be
      // undefined behaviour.
      ASSERT_NE(whole, "") << "nothing to spoil";
      spoil(file);
      ASSERT_EQ(Build(build), "");
      EXPECT_EQ(Content(file), whole);
    }
  }
}

// A copy that took over the read-only mode would block the next build from replacing it, hence the
// two builds in a row for each phone.
TEST_F(PhoneBuild, AReadOnlyReleaseListLeavesCopiesThatTheNextBuildReplaces) {
  Save("vs_A");
  fs::permissions(folders_.ReleaseList(), fs::perms::owner_read);
  for (const fs::path& copy : {pack_ / "expected.txt", app_ / "expected.txt"}) {
    const auto build = copy == app_ / "expected.txt" ? RunIphoneBuild : RunAndroidBuild;
    ASSERT_EQ(Build(build), "");
    ASSERT_EQ(Build(build), "");
    // Root may overwrite a read-only file, so under root two successful builds prove nothing. The
    // write bit is therefore checked by itself.
    EXPECT_NE(fs::status(copy).permissions() & fs::perms::owner_write, fs::perms::none) << copy;
  }
}

TEST_F(PhoneBuild, OnlyAndroidsHeaderShiftsIn32Bits) {
  // The compiler keeps the header that the shader was compiled with.
  SetTool(folders_.Tools() / "dxc.exe", R"(
    shift $(($# - 2))
    mkdir -p "$root/given" && cp shader_common.h "$root/given/${PWD##*_}.h"
    printf '\3\2\43\7\0\0\1\0\0\0\0\0\1\0\0\0\0\0\0\0' >"$1")");
  WriteFileText(folders_.Tools() / "shader_common.h", "mask & (1ull << semanticIndex);");
  Save("vs_A");
  ASSERT_EQ(Build(RunAndroidBuild), "");
  ASSERT_EQ(Build(RunIphoneBuild), "");
  EXPECT_EQ(Content(root_ / "given/android.h"), "mask & (1u << semanticIndex);");
  EXPECT_EQ(Content(root_ / "given/ios.h"), "mask & (1ull << semanticIndex);");
}

// A line break in a path would split the message into two lines, so it has to appear as \x0a. The
// build is called directly because the fixture's Build would use folders_, which still names the
// folder from before the renaming.
TEST_F(PhoneBuild, TheFinishedLineQuotesTheArchivesPath) {
  Save("vs_A");
  const fs::path root = temp_ / "line\nbreak";
  fs::rename(root_, root);
  std::string error;
  ASSERT_TRUE(RunAndroidBuild(Folders::At(root), machine_, ui_, error)) << error;
  EXPECT_EQ(ui_.lines.back(), "---- Android build finished: " + temp_.path().string() +
                                  "/line\\x0abreak/android/sarn-android-pack.zip");
}

TEST_F(PhoneBuild, IphoneAppIsCopiedAndRelinkedOnlyForANewProgram) {
  Save("vs_A");
  ASSERT_EQ(Build(RunIphoneBuild), "");
  const size_t links = Calls("lld-link.exe").size();
  // This stray file shows what happened to the app folder: it survives as long as the folder is
  // kept and goes when the program's files are copied anew.
  WriteFileText(app_ / "kept while current", "");
  ASSERT_EQ(Build(RunIphoneBuild), "");
  EXPECT_THAT(ui_.lines, Contains("The iPhone app is current: translating new shaders only"));
  EXPECT_EQ(Calls("lld-link.exe").size(), links);
  EXPECT_TRUE(FileExists(app_ / "kept while current"));

  WriteFileText(root_ / "ios/SARN.app/sarn", "a newer program");
  ASSERT_EQ(Build(RunIphoneBuild), "");
  EXPECT_EQ(Calls("lld-link.exe").size(), links + 1);
  EXPECT_EQ(Content(app_ / "sarn"), "a newer program");
  EXPECT_FALSE(FileExists(app_ / "kept while current"));
  // The fresh copy takes the linked library away with the old folder, so the link has to come
  // after the copy.
  EXPECT_TRUE(FileExists(app_ / "sarn_game.dylib"));
}

// The linker leaves a partial library and then fails. The next build must not take the file's
// presence as a finished link, although the app's other files are already in place.
TEST_F(PhoneBuild, AFailedIphoneLinkIsDoneAgain) {
  Save("vs_A");
  SetTool(folders_.Linker(),
          R"(echo half >"$root/iphone/Payload/SARN.app/sarn_game.dylib"; exit 1)");
  EXPECT_THAT(Build(RunIphoneBuild), StartsWith("Linking failed:"));
  SetTool(folders_.Linker(), R"(echo whole >"$root/iphone/Payload/SARN.app/sarn_game.dylib")");
  EXPECT_EQ(Build(RunIphoneBuild), "");
  EXPECT_EQ(Content(app_ / "sarn_game.dylib"), "whole\n");
}

// For the iPhone the compiler script copies its input, so each .spv holds the HLSL after the
// build's changes and can be compared as text.
TEST_F(PhoneBuild, AdaptsEachShaderAsItsNameAndTextAsk) {
  const std::string load = "vk::RawBufferLoad<uint>(g_PushConstants.SharedConstants + 4)";
  const std::string first = "r0.y = select(r0.y > 0.0, c255.x, c255.y);";
  Save("vs_5338696E6825DEA1", load);
  Save("vs_A", load + " = vfetchIndirect(");
  Save("ps_D258EBE32001470C", first + first + "oC0.z = select(r0.w > 0.0, r1.x, c255.z);");
  ASSERT_EQ(Build(RunIphoneBuild), "");
  EXPECT_EQ(Content(app_ / "spirv/vs_5338696E6825DEA1.spv"), load);
  // The load at byte offset 4 becomes the second uint of row 0, hence [0][1]. The same load stays
  // as it was in vs_5338696E6825DEA1.
  EXPECT_EQ(Content(app_ / "spirv/vs_A.spv"), "(g_SC.u[0][1]) = vfetchIndirect(");
  EXPECT_TRUE(FileExists(app_ / "spirv/vs_A.indirect"));
  EXPECT_FALSE(FileExists(app_ / "spirv/vs_5338696E6825DEA1.indirect"));

  // With the variant gone and the shader's main module still there, the second build has to notice
  // the missing variant by itself.
  fs::remove(app_ / "spirv/ps_D258EBE32001470C_tiles2.spv");
  ASSERT_EQ(Build(RunIphoneBuild), "");
  // The text contains the same select twice and only the first is replaced, so the second stays
  // whole. The value written to oC0.z gets a lower bound of 0.0625.
  EXPECT_EQ(Content(app_ / "spirv/ps_D258EBE32001470C_tiles2.spv"),
            "r0.y = c255.x;" + first + "oC0.z = select(r0.w > 0.0, max(r1.x, 0.0625), c255.z);");
}

// Each build reads its own phone's folder besides data/shader_cache and leaves the other phone's
// alone. vs_A is in two places with different text, which shows which copy is used.
TEST_F(PhoneBuild, ThePhonesOwnSavedShadersComeFirstAndDataShaderCacheWins) {
  Save("vs_A", "phone", "iphone/shader_cache");
  Save("vs_A", "data");
  Save("vs_B", "phone", "iphone/shader_cache");
  Save("vs_C", "android", "android/shader_cache");
  WriteFileText(root_ / "iphone/Documents/left from testing", "");
  ASSERT_EQ(Build(RunIphoneBuild), "");
  EXPECT_EQ(Content(app_ / "spirv/vs_A.spv"), "data");
  EXPECT_EQ(Content(app_ / "spirv/vs_B.spv"), "phone");
  EXPECT_FALSE(FileExists(app_ / "spirv/vs_C.spv"));
  EXPECT_FALSE(FileExists(root_ / "iphone/Documents"));
  ASSERT_EQ(Build(RunAndroidBuild), "");
  EXPECT_TRUE(FileExists(pack_ / "spirv/vs_C.spv"));
  EXPECT_FALSE(FileExists(pack_ / "spirv/vs_B.spv"));
}

// Includes vs_5338696E6825DEA1, whose load the iPhone build leaves alone. The Android module says
// nothing about its source, so the check reads the HLSL that the compiler script kept.
TEST_F(PhoneBuild, AndroidRewritesTheConstantLoadsOfEveryShader) {
  const std::string load = "vk::RawBufferLoad<uint>(g_PushConstants.SharedConstants + 4)";
  for (const char* name : {"vs_5338696E6825DEA1", "ps_6A340C638FB8D4C2", "vs_A"}) Save(name, load);
  ASSERT_EQ(Build(RunAndroidBuild), "");
  for (const char* name : {"vs_5338696E6825DEA1", "ps_6A340C638FB8D4C2", "vs_A"}) {
    EXPECT_EQ(Content(root_ / "given" / (std::string(name) + ".hlsl")), "(g_SC.u[0][1])") << name;
  }
}

TEST_F(PhoneBuild, AFailedWriteIsAFailure) {
  Save("vs_A");
  ASSERT_EQ(Build(RunIphoneBuild), "");
  fs::remove(app_ / "args.txt");
  // /dev/full can be opened for writing, but each write to it fails for lack of space. This tests
  // that the result of the write is checked, not just that of the opening.
  fs::create_symlink("/dev/full", app_ / "args.txt");
  EXPECT_EQ(Build(RunIphoneBuild), "Could not write " + (app_ / "args.txt").string());

  // The marker cannot be written for one shader, and the rewritten HLSL for another: the file
  // that stands for it can be read but not written, even by root.
  Save("vs_B", "= vfetchIndirect(");
  // A folder in the marker's place cannot be opened as a file for writing. It has to be made after
  // the first build, which creates the app folder, and it lasts because a current app is not
  // copied again.
  fs::create_directory(app_ / "spirv/vs_B.indirect");
  Save("vs_C");
  SetTool(folders_.Tools() / "XenosRecomp.exe", R"(
    case $1 in
      *vs_C*) ln -s /proc/version "$2" ;;
      *) cp "$1" "$2" ;;
    esac)");
  EXPECT_THAT(Build(RunIphoneBuild), StartsWith("2 shaders could not be translated"));
  for (const char* name : {"vs_B", "vs_C"}) {
    EXPECT_FALSE(FileExists(app_ / "spirv" / (std::string(name) + ".spv"))) << name;
    EXPECT_THAT(Content(folders_.Build() / "spirv_ios" / (std::string(name) + ".log")),
                HasSubstr("Could not write "));
  }
}

TEST_F(PhoneBuild, AFailedWriteIsAFailureForAndroidToo) {
  Save("vs_A");
  // The script leaves an empty library under the .new name so that the build gets past the link,
  // and a folder where the record belongs. Doing this during the link puts the obstacle in place
  // just before the record is written.
  SetTool(folders_.Linker(), R"(
    cd "$root/android/pack" && touch libsarn_game.so.new && mkdir pack.txt)");
  EXPECT_EQ(Build(RunAndroidBuild), "Could not write " + (pack_ / "pack.txt").string());
  // The archive comes after the record, so a pack without its record must not be zipped.
  EXPECT_FALSE(FileExists(root_ / "android/sarn-android-pack.zip"));
}

TEST_F(PhoneBuild, AFailedWriteOfTheLoweredModuleFailsItsShader) {
  // Only names the path, as the file does not exist yet. Its destructor unlocks the file at the
  // end of the test body, before the fixture's temporary folder is removed.
  const ImmutableFile locked{pack_ / "spirv/vs_A.spv.tmp"};
  Save("vs_A");
  SetTool(folders_.Tools() / "dxc.exe", R"(
    shift $(($# - 2))
    printf '\3\2\43\7\0\0\1\0\0\0\0\0\1\0\0\0\0\0\0\0' >"$1" && chattr +i "$1")");
  EXPECT_THAT(Build(RunAndroidBuild), StartsWith("1 shaders could not be translated"));
  EXPECT_THAT(Content(folders_.Build() / "spirv_android/vs_A.log"),
              HasSubstr("Could not write " + locked.file.string()));
  EXPECT_FALSE(FileExists(pack_ / "spirv/vs_A.spv"));
}

TEST_F(PhoneBuild, CancelStopsTheShadersWithoutASummary) {
  Save("vs_A");
  // The cancel comes in the middle of the work: vs_A is done, while the delay in the tool and the
  // thousand other shaders leave plenty still to do.
  ui_.cancel_when = [this] { return FileExists(pack_ / "spirv/vs_A.spv"); };
  SetTool(folders_.Tools() / "XenosRecomp.exe", R"(cp "$1" "$2"; sleep 0.1)");
  for (int i = 0; i < 1000; ++i) Save(fmt::format("vs_B{}", i));
  EXPECT_EQ(Build(RunAndroidBuild), "Cancelled.");
  EXPECT_THAT(ui_.lines, testing::Not(Contains(HasSubstr("newly translated"))));
}

// The log's file name keeps the real line break, while the path inside its text is written with
// \x0a, so that each message stays on one line.
TEST_F(PhoneBuild, AShadersLogQuotesAPathAsAMessageDoes) {
  Save("vs_A");
  ASSERT_EQ(Build(RunIphoneBuild), "");
  const std::string name = "vs_line\nbreak";
  Save(name, "= vfetchIndirect(");
  fs::create_directory(app_ / "spirv" / (name + ".indirect"));
  EXPECT_THAT(Build(RunIphoneBuild), StartsWith("1 shaders could not be translated"));
  EXPECT_THAT(Content(folders_.Build() / "spirv_ios" / (name + ".log")),
              HasSubstr("Could not write " + (app_ / "spirv").string() +
                        "/vs_line\\x0abreak.indirect\r\n"));
}

TEST_F(PhoneBuild, CancelEndsAShaderToolThatHangs) {
  Save("vs_A");
  // exec lets sleep take over the shell's process, so the number written to the file is that of
  // the program that hangs.
  SetTool(folders_.Tools() / "XenosRecomp.exe", R"(echo $$ >"$root/hanging"; exec sleep 600)");
  // Waits for the line break, so that the number is complete when it is read. Until the file
  // exists Content gives a placeholder without one.
  ui_.cancel_when = [this] { return Content(root_ / "hanging").ends_with('\n'); };
  EXPECT_EQ(Build(RunAndroidBuild), "Cancelled.");
  const pid_t tool = std::stoi(Content(root_ / "hanging"));
  // Signal 0 delivers nothing and only asks whether the process exists. An ended child that nobody
  // has waited for still exists, so the build has to wait for the tool as well as stop it.
  EXPECT_NE(kill(tool, 0), 0) << "the tool still runs";
}

// What read_zip.py says of the archive.
std::string ReadBack(const fs::path& archive, const fs::path& folder, const std::string& prefix) {
  // The single quotes allow blanks in the paths, but a path with a single quote in it would break
  // the command.
  const std::string command =
      fmt::format("{} '{}' '{}' '{}'", READ_ZIP, archive.string(), folder.string(), prefix);
  std::string text;
  FILE* const reader = popen(command.c_str(), "r");
  char piece[4096];
  while (const size_t count = fread(piece, 1, sizeof piece, reader)) text.append(piece, count);
  // All output has been read by now, so the reader cannot be stuck on a full pipe while pclose
  // waits for it to end.
  EXPECT_EQ(pclose(reader), 0) << text;
  return text;
}

// Members come in byte order, capitals first, and the prefix and the empty spirv folder get
// entries of their own. With the last argument true, sarn and the .dylib carry 81ED where other
// files carry 81A4. SARN shows that the name is matched by case.
TEST(ZipFolder, PythonsReaderFindsEveryFieldAsTheFormatWantsIt) {
  const sarn::test::TempFolder temp;
  const fs::path tree = temp / "tree", archive = temp / "out.zip";
  // The shift binds before the or, so the size is 3145728 + 5 = 3145733 bytes, as listed below.
  // The formula keeps the content from being uniform, so a block that is lost or misplaced would
  // show.
  std::string big(3 << 20 | 5, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 / 3 + i / 4099);
  WriteFileText(tree / "SARN.app/Assets.car", big);
  WriteFileText(tree / "SARN.app/sarn", "program");
  WriteFileText(tree / "SARN.app/SARN", "not the program");
  WriteFileText(tree / "SARN.app/libMoltenVK.dylib", "library");
  WriteFileText(tree / "SARN.app/Info.plist", "");
  fs::create_directories(tree / "SARN.app/spirv");
  ASSERT_TRUE(ZipFolder(tree, "Payload/", archive, true));
  EXPECT_EQ(ReadBack(archive, tree, "Payload/"),
            "members 8 comment 0\n"
            "Payload/ 41ED0010 0 ok\n"
            "Payload/SARN.app/ 41ED0010 0 ok\n"
            "Payload/SARN.app/Assets.car 81A40000 3145733 ok\n"
            "Payload/SARN.app/Info.plist 81A40000 0 ok\n"
            "Payload/SARN.app/SARN 81A40000 15 ok\n"
            "Payload/SARN.app/libMoltenVK.dylib 81ED0000 7 ok\n"
            "Payload/SARN.app/sarn 81ED0000 7 ok\n"
            "Payload/SARN.app/spirv/ 41ED0010 0 ok\n");
}

// The format counts members in 16 bits. Names 00000 to 65534 fill that count exactly, and one more
// file has to make the call fail without touching the finished archive. The .part file shows that
// the new one is written beside it.
TEST(ZipFolder, HoldsAtMost65535Members) {
  const sarn::test::TempFolder temp;
  const fs::path tree = temp / "tree", archive = temp / "out.zip";
  for (int i = 0; i < 65535; ++i) WriteFileText(tree / fmt::format("{:05}", i), "");
  ASSERT_TRUE(ZipFolder(tree, "", archive, false));
  EXPECT_THAT(ReadBack(archive, tree, ""),
              StartsWith("members 65535 comment 0\n00000 81A40000 0 ok\n"));
  const std::string full = Content(archive);
  WriteFileText(tree / "65535", "");
  EXPECT_FALSE(ZipFolder(tree, "", archive, false));
  EXPECT_EQ(Content(archive), full);
  EXPECT_TRUE(FileExists(temp / "out.zip.part"));
}

TEST(ZipFolder, RefusesWhatItCannotStoreAndKeepsTheOldArchive) {
  const sarn::test::TempFolder temp;
  const fs::path tree = temp / "tree", archive = temp / "out.zip";
  // The tree does not exist yet, so the call fails before it starts a .part file.
  EXPECT_FALSE(ZipFolder(tree, "", archive, false));
  EXPECT_FALSE(FileExists(temp / "out.zip.part"));

  WriteFileText(tree / "._litter", "x");
  WriteFileText(tree / ".DS_Store", "x");
  ASSERT_TRUE(ZipFolder(tree, "", archive, false));
  // Both files above are left out, so the archive holds no members and consists of the 22-byte end
  // record alone: a signature of 4 bytes and 18 zero bytes.
  const std::string empty_archive = "PK\5\6" + std::string(18, '\0');
  EXPECT_EQ(Content(archive), empty_archive);

  // A file that delivers fewer bytes than its size says.
  fs::create_symlink("/sys/devices/system/cpu/online", tree / "short");
  EXPECT_FALSE(ZipFolder(tree, "", archive, false));
  fs::remove(tree / "short");

  // Fits its own size field, but would push the central directory beyond 4 GiB.
  WriteFileText(tree / "huge", "");
  // The size is 4294967280. With a 30-byte local header and a 4-byte name the directory would
  // start at 4294967314, past the largest 32-bit offset, 4294967295. Resizing normally makes a
  // sparse file, so the test needs no 4 GiB of disk.
  fs::resize_file(tree / "huge", 0xFFFFFFF0);
  EXPECT_FALSE(ZipFolder(tree, "", archive, false));
  EXPECT_EQ(Content(archive), empty_archive);
  EXPECT_LT(fs::file_size(temp / "out.zip.part"), 1u << 20) << "refused before it was copied";
}

}  // namespace
}  // namespace loader
