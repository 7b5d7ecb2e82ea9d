/*
 * Drives code generation, the check of its output, compiling and linking with tools whose
 * behaviour a test can script in shell, then compares the command lines they received, the files
 * they left and the message in error_. The fixture holds one Run over the rig's folders, machine
 * and ui, and a test changes these or the files on disk between steps. Some tests leave earlier
 * breakages in place, so their statements depend on order.
 */
#include <fmt/format.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <thread>

#include "launcher/run/file_utilities.h"
#include "launcher/toolchain/codegen.h"
#include "launcher/toolchain/link.h"
#include "launcher/toolchain/tool_runner.h"
#include "support/files.h"
#include "tests/launcher/release_rig.h"

namespace loader {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Notes the tool's process id and never ends by itself.
const std::string kHang = R"(echo $$ >>"$root/hanging"; exec sleep 600)";

// run_ is built before a test changes machine_ or ui_, so the expectations hold only if a step
// reads their state when it is called.
class Toolchain : public ReleaseRig {
 protected:
  Toolchain() {
    EXPECT_TRUE(expected_.Load(folders_.ReleaseList(), error_));
    sarn::WriteFileText(folders_.GameData() / "default.xex", "xex");
    sarn::WriteFileText(folders_.GameData() / "default.xexp", "xexp");
    fs::create_directories(folders_.Generated());
  }

  // Each hanging tool appends its process id on a line of its own, so the size of the result tells
  // how many have started.
  std::vector<pid_t> Hanging() const {
    std::istringstream text(Content(root_ / "hanging"));
    return {std::istream_iterator<pid_t>(text), {}};
  }

  // Signal 0 is not delivered; kill returns 0 while the process exists, so non-zero means ended.
  // An ended child that nobody has waited for still exists, so the step must also have collected
  // its tools.
  void ExpectEnded(size_t count) const {
    EXPECT_THAT(Hanging(), AllOf(SizeIs(count), Each(Truly([](pid_t id) { return kill(id, 0); }))));
  }

  bool Compile(const Target& target = kWindowsTarget) {
    return CompileGameCode(run_, expected_.gen, target).has_value();
  }

  // The space and the backslash in the object names show how a target quotes and which slashes it
  // writes to its response file.
  bool Link(const Target& target) {
    return LinkGameLibrary(run_, target, {"/o/a b.obj", R"(c\d.obj)"}, library_);
  }

  ExpectedTables expected_;
  loader::Run run_{folders_, machine_, ui_, "test.log", error_};
  const fs::path library_ = root_ / "library";
};

// One MiB less than 6144 costs a job, so memory is rounded down, yet 1000 MiB still gives one job,
// and 64 processors with ample memory stop at 32. In SARN_JOBS, " 6x" is read as 6, 64 cannot
// raise the 12, and -1 changes nothing.
TEST_F(Toolchain, TheJobCountFollowsMemoryAndProcessorsAndCanOnlyBeLowered) {
  const std::tuple<uint64_t, int, const char*, int> cases[] = {
      {16384, 12, "", 12},  {6144, 16, "", 4},     {6143, 16, "", 3},     {1000, 8, "", 1},
      {102400, 64, "", 32}, {16384, 12, " 6x", 6}, {16384, 12, "64", 12}, {16384, 12, "-1", 12}};
  for (const auto& [memory_mib, processors, setting, jobs] : cases) {
    machine_.memory_mib = memory_mib;
    machine_.processors = processors;
    setenv("SARN_JOBS", setting, 1);
    EXPECT_EQ(JobCount(machine_), jobs) << memory_mib << " MiB, " << setting;
  }
}

// The text is four bytes, 61 C3 A9 7A. A tail of two starts at A9, which is no character without
// its C3 and becomes U+FFFD.
TEST_F(Toolchain, ALogTailMayBeginInsideACharacter) {
  sarn::WriteFileText(root_ / "log", "a\u00E9z");
  EXPECT_EQ(ReadLogTail(root_ / "log", 99), "a\u00E9z");
  EXPECT_EQ(ReadLogTail(root_ / "log", 2), "\uFFFDz");
  EXPECT_EQ(ReadLogTail(root_ / "absent", 2), "");
}

// Leftovers among the generated code and in obj must both be gone after a run, or old sources and
// objects could mix with new ones.
TEST_F(Toolchain, TheGeneratorRunsOnStagedInputsAndAlteredOutputIsNamed) {
  sarn::WriteFileText(folders_.Generated() / "stale.cpp", "");
  sarn::WriteFileText(folders_.Build() / "obj" / "sarn_init.cpp.obj", "from a killed build");
  ASSERT_TRUE(RunCodegen(run_, expected_.gen) && CheckGeneratedCode(run_, expected_.gen)) << error_;
  EXPECT_FALSE(fs::exists(folders_.Build() / "obj"));
  // A recorded call starts with the tool's working folder, where ~ is the rig's root; the
  // arguments follow, split by "|".
  EXPECT_THAT(Calls("quorlinkrd.exe"),
              ElementsAre("~/data/build|--log-level|info|codegen|sarn_manifest.toml"));
  EXPECT_EQ(Content(root_ / "data/build/assets/default.xexp"), "xexp");
  EXPECT_EQ(Content(folders_.Generated() / "codegen.partition.json"),
            "tools/game_dll/codegen.partition.json");
  EXPECT_FALSE(fs::exists(folders_.Generated() / "stale.cpp"));

  fs::remove(folders_.Generated() / "sarn_recomp.h");
  sarn::WriteFileText(folders_.Generated() / "sarn_recomp.1.cpp", "sarn_recomp.1.CPP");
  EXPECT_FALSE(CheckGeneratedCode(run_, expected_.gen));
  EXPECT_THAT(error_, StartsWith("2 generated file(s) differ from the reference build (first: "
                                 "sarn_recomp.1.cpp)."));
}

// The generator must not run among files of an earlier build, so one that resists deletion ends
// the step before the tool starts.
TEST_F(Toolchain, AWorkFolderThatCannotBeEmptiedIsNamedAndNothingRuns) {
  const ImmutableFile stale{folders_.Generated() / "stale.cpp"};
  sarn::WriteFileText(stale.file, "");
  ASSERT_TRUE(stale.Lock());
  EXPECT_FALSE(RunCodegen(run_, expected_.gen));
  EXPECT_EQ(error_, "Could not delete " + stale.file.string() +
                        ", which an earlier build left: Operation not permitted");
  EXPECT_THAT(Calls("quorlinkrd.exe"), IsEmpty());
}

// A folder with nothing in it cannot pass old code on, so failing to delete it is forgiven, while
// the stale source must still go.
TEST_F(Toolchain, AnEmptyFolderThatCannotGoMayStay) {
  const ImmutableFile kept{folders_.Build() / "kept"};
  fs::create_directories(kept.file);
  sarn::WriteFileText(folders_.Generated() / "stale.cpp", "");
  ASSERT_TRUE(kept.Lock());
  EXPECT_TRUE(RunCodegen(run_, expected_.gen)) << error_;
  // is_empty throws when the path is absent, so this also shows that the folder stayed.
  EXPECT_TRUE(fs::is_empty(kept.file));
  EXPECT_FALSE(fs::exists(folders_.Generated() / "stale.cpp"));
}

// As after a killed build, whose tools still hold a file of the work folder for a moment.
TEST_F(Toolchain, TheWorkFolderIsTriedAgainWhileAFileInItResists) {
  const ImmutableFile held{folders_.Generated() / "held.cpp"};
  sarn::WriteFileText(held.file, "");
  ASSERT_TRUE(held.Lock());
  // Each attempt begins by listing the work folder. Once a second begins, the first has failed.
  const int events = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(events, 0);
  // Watched before RemoveFolder is called, so that its first listing is not missed.
  ASSERT_GE(inotify_add_watch(events, folders_.Build().c_str(), IN_OPEN), 0);
  std::thread letting_go([&] {
    for (int listings = 0; listings < 2;) {
      // Aligned because the events are read in place, and large enough for one with the longest
      // file name; read fails when the next event does not fit.
      alignas(inotify_event) char buffer[4096];
      const ssize_t length = read(events, buffer, sizeof buffer);
      ASSERT_GT(length, 0);
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // An event about the watched folder itself has no name, so len is 0. Opening an entry in
        // it comes with a name and is not counted.
        listings += event->len == 0 && (event->mask & IN_OPEN) != 0;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    held.Unlock();
  });
  const std::optional<RemovalFailure> stuck = RemoveFolder(folders_.Build());
  // What lets the file go when no second attempt came.
  for (int i = 0; i < 2 && fs::exists(folders_.Build()); ++i)
    fs::directory_iterator{folders_.Build()};
  // The thread reads from events until it has counted two listings, so the descriptor is closed
  // after the thread has ended.
  letting_go.join();
  close(events);
  EXPECT_FALSE(stuck) << stuck->path;
}

// From the removal of the generator on, each new breakage is met earlier in the step than the one
// before: starting the tool, staging default.xexp, staging the manifest. The messages thus also
// prove that order.
TEST_F(Toolchain, CodeGenerationReportsEachFailure) {
  const auto failure = [&] { return RunCodegen(run_, expected_.gen) ? "" : error_; };
  // Prints "head" and a zero padded to 600 digits. The message keeps the last 600 bytes, so "head"
  // is cut off.
  SetTool(generator_, "printf 'head%0600d' 0; exit 7");
  EXPECT_EQ(failure(), "Codegen failed (exit 7). See " + root_.string() +
                           "/data/logs/codegen.log:\n" + std::string(600, '0'));
  fs::remove(folders_.GameKit() / "codegen.partition.json");
  EXPECT_THAT(failure(), StartsWith("Codegen failed (exit 7)."));
  fs::remove(generator_);
  EXPECT_EQ(failure(), "Could not start quorlinkrd.exe");
  fs::remove(folders_.GameData() / "default.xexp");
  EXPECT_EQ(failure(), "Could not stage default.xexp: No such file or directory");
  fs::remove(folders_.GameKit() / "sarn_manifest.toml");
  EXPECT_THAT(failure(), StartsWith("Could not stage the manifest: "));
}

// None of the 120 files exists, yet the check goes on past the first difference. Its share of the
// bar is 0.02 from 0.70: file 50 gives about 0.7083 and file 100 about 0.7167, and the last 20
// bring no report.
TEST_F(Toolchain, TheCheckReportsProgressAfterEveryFiftiethFile) {
  ExpectedTable gen;
  for (int i = 0; i < 120; ++i) gen[fmt::format("sarn_recomp.{}.cpp", i)] = {};
  EXPECT_FALSE(CheckGeneratedCode(run_, gen));
  EXPECT_THAT(ui_.progress,
              ElementsAre(DoubleEq(0.70 + 50 * 0.02 / 120), DoubleEq(0.70 + 100 * 0.02 / 120)));
}

TEST_F(Toolchain, ACancelEndsTheGeneratorAndTheCompilers) {
  SetTool(generator_, "touch generated/default/first; " + kHang);
  // Waits for the generator's id and for progress above 0.55, so that the file it touched has been
  // counted before the cancel.
  ui_.cancel_when = [&] {
    return Hanging().size() == 1 && Value(ui_.progress, Contains(Gt(0.55)));
  };
  EXPECT_FALSE(RunCodegen(run_, expected_.gen));
  EXPECT_DOUBLE_EQ(ui_.progress.back(), 0.55 + 0.15 * 2 / 4) << "the partition file and one more";
  SetTool(folders_.Compiler(), kHang);
  // The list still holds the generator's id, so six means that one and the five compilers of the
  // Windows target.
  ui_.cancel_when = [&] { return Hanging().size() == 6; };
  EXPECT_FALSE(Compile());
  ExpectEnded(6);
  EXPECT_EQ(error_, "");
}

TEST_F(Toolchain, EachTargetCompilesItsSourcesWithItsFlags) {
  // One processor makes the compilers run in turn, so the calls are in source order. game_dll.cpp
  // is the fourth source of each target; with five Windows calls and four Android ones before the
  // next target, its indices are 3, 5 + 3 = 8 and 9 + 3 = 12.
  machine_.processors = 1;
  const auto objects = CompileGameCode(run_, expected_.gen, kWindowsTarget);
  ASSERT_TRUE(objects && Compile(kAndroidTarget) && Compile(kIphoneTarget)) << error_;
  const fs::path folder = root_ / "data/build/obj";
  EXPECT_THAT(*objects, ElementsAre(folder / "sarn_init.cpp.obj", folder / "sarn_recomp.0.cpp.obj",
                                    folder / "sarn_recomp.1.cpp.obj", folder / "game_dll.cpp.obj",
                                    folder / "fs_crt.cpp.obj"));
  EXPECT_FALSE(fs::exists(folder / "game_dll.cpp.log"));
  EXPECT_EQ(Content(folders_.Generated() / "sarn_hooks.h"), "ios/interface/sarn_hooks.h");

  const auto call = [](const std::string& flags, const std::string& objects) {
    return "~/data/build/generated/default|" + flags +
           "|-isystem|~/tools/game_dll/fs/include|-I|~/data/build/generated/default|-c|"
           "~/tools/game_dll/fs/game_dll.cpp|-o|~/data/build/" +
           objects + "/game_dll.cpp.obj";
  };
  const std::string common =
      "|-fno-exceptions|-fno-rtti|-fno-threadsafe-statics|-fno-math-errno|-w";
  const std::vector<std::string> calls = Calls("clang++.exe");
  ASSERT_EQ(calls.size(), 5u + 4 + 4);
  EXPECT_EQ(calls[3], call("--target=x86_64-pc-windows-msvc|-nostdinc++|-nostdlibinc|-O2|"
                           "-std=gnu++23|-march=x86-64-v3|-msse4.1" +
                               common,
                           "obj"));
  EXPECT_EQ(calls[8], call("--target=aarch64-linux-android30|-nostdinc++|-nostdlibinc|-fPIC|"
                           "-fno-semantic-interposition|-fno-stack-protector|-O2|-std=gnu++23|"
                           "-march=armv8.2-a+lse+rcpc+dotprod" +
                               common + "|-isystem|~/android/include",
                           "obj_android"));
  EXPECT_EQ(calls[12], call("--target=arm64-apple-ios17.0|-nostdinc++|-nostdlibinc|"
                            "-fno-stack-protector|-O2|-std=gnu++23|-mcpu=apple-a14" +
                                common + "|-isystem|~/ios/include",
                            "obj_ios"));
}

TEST_F(Toolchain, OneFailingCompilerEndsTheOthersAndNoMoreAreStarted) {
  setenv("SARN_JOBS", "3", 1);
  // The compiler of sarn_recomp.1.cpp fails only once two others have noted their ids, so there
  // are two left to end. Of the 1504 bytes it prints, the message keeps the last 1500.
  SetTool(folders_.Compiler(), R"sh(
    case $* in *recomp.1*)
      until [ "$(cat "$root/hanging" 2>&- | wc -l)" = 2 ]; do sleep 0.01; done
      printf 'head%01500d' 0 >&2; exit 1 ;;
    esac; )sh" + kHang);
  EXPECT_FALSE(Compile());
  EXPECT_EQ(error_, "Compiling sarn_recomp.1.cpp failed:\n" + std::string(1500, '0'));
  EXPECT_THAT(Calls("clang++.exe"), SizeIs(3));
  ExpectEnded(2);
  EXPECT_TRUE(fs::exists(root_ / "data/build/obj/sarn_recomp.1.cpp.log"));

  fs::remove(folders_.Compiler());
  EXPECT_FALSE(Compile());
  EXPECT_EQ(error_, "Could not start clang++.exe");
  // The header is staged before a compiler is started, so its message comes first although the
  // compiler is still absent.
  fs::remove(folders_.GameKit() / "interface/sarn_hooks.h");
  EXPECT_FALSE(Compile());
  EXPECT_EQ(error_, "Could not stage sarn_hooks.h");
}

TEST_F(Toolchain, AToolThatLeftItsLogEmptyIsExplainedByTheDisk) {
  SetTool(folders_.Compiler(), "exit 1");
  SetTool(folders_.Linker(), "exit 1");
  const std::string objects = folders_.Build() / "obj";
  // A tool that printed nothing gives no reason, so free space picks the explanation: 1 MiB counts
  // as full, 1 GiB further down does not.
  machine_.free_bytes = 1 << 20;
  EXPECT_FALSE(Compile());
  EXPECT_EQ(error_,
            "Compiling sarn_init.cpp failed:\nThe disk that holds " + objects + " is full.");
  // The disk named is that of the output: the build folder for import libraries, the library's own
  // folder for the final link.
  EXPECT_FALSE(Link(kWindowsTarget));
  EXPECT_EQ(error_, "Could not build an import library:\nThe disk that holds " +
                        folders_.Build().string() + " is full.");
  EXPECT_FALSE(Link(kAndroidTarget));
  EXPECT_EQ(error_, "Linking failed:\nThe disk that holds " + root_.string() + " is full.");

  machine_.free_bytes = uint64_t{1} << 30;
  EXPECT_FALSE(Compile());
  EXPECT_EQ(error_,
            "Compiling sarn_init.cpp failed:\nIts log " + objects + "/sarn_init.cpp.log is empty.");
}

TEST_F(Toolchain, EachTargetLinksThroughItsResponseFile) {
  // The blank line and the CR LF ends must not reach the options: two names give two -U lines.
  sarn::WriteFileText(root_ / "ios/interface/sarn_game.undefs", "_one\r\n\r\n_two");
  for (const Target* target : {&kWindowsTarget, &kAndroidTarget, &kIphoneTarget}) {
    ASSERT_TRUE(Link(*target)) << error_;
    EXPECT_TRUE(fs::remove(library_));
  }
  const std::string build = folders_.Build();
  EXPECT_EQ(Content(build + "/link.rsp"),
            "\"/o/a b.obj\"\r\n\"c\\d.obj\"\r\n\"" + build + "/sarn_fast.lib\"\r\n\"" + build +
                "/quorruntime.lib\"\r\n\"" + build + "/ucrtbase.lib\"\r\n");
  // Android and iPhone get forward slashes, as a GNU style response file can take a backslash for
  // an escape.
  const std::string slashed = "\"/o/a b.obj\"\r\n\"c/d.obj\"\r\n";
  EXPECT_EQ(Content(build + "/link_android.rsp"), slashed);
  EXPECT_EQ(Content(build + "/link_ios.rsp"), slashed + "-U _one\r\n-U _two\r\n");
  // One program does it all: three /lib calls and a /dll link for Windows, then one call each with
  // -flavor gnu and darwin. Windows and Android write library.new, which is then moved into place,
  // while iPhone writes the library directly.
  EXPECT_THAT(
      Calls("lld-link.exe"),
      ElementsAre(
          "~/data/build|/lib|/machine:x64|/def:~/tools/game_dll/interface/sarn_fast.def|"
          "/out:sarn_fast.lib",
          HasSubstr("quorruntime.def"), HasSubstr("ucrtbase.def"),
          "~/data/build|/dll|/noentry|/nodefaultlib|/machine:x64|/debug:none|"
          "/def:~/tools/game_dll/interface/sarn_game.def|/out:../../library.new|@~/data/build/"
          "link.rsp",
          "~/data/build|-flavor|gnu|-shared|-soname|libsarn_game.so|-Bsymbolic|-z|now|-z|relro|-z|"
          "noexecstack|-z|max-page-size=16384|--hash-style=gnu|-O1|"
          "--version-script=~/android/interface/sarn_game.exports|-o|../../library.new|"
          "@~/data/build/link_android.rsp|~/android/link/libsarn_fast.so|"
          "~/android/link/libquorruntime.so",
          "~/data/build|-flavor|darwin|-arch|arm64|-platform_version|ios|17.0|17.0|-dylib|"
          "-install_name|@rpath/sarn_game.dylib|-dead_strip_dylibs|-O1|-exported_symbols_list|"
          "~/ios/interface/sarn_game.exports|~/ios/libSystem_ios.tbd|"
          "~/ios/SARN.app/libquorruntime.dylib|-o|../../library|@~/data/build/link_ios.rsp"));
}

TEST_F(Toolchain, EachTargetSaysWhatCouldNotStartOrBeMoved) {
  // A file cannot replace a folder that has content, so the move fails after a link that
  // succeeded.
  fs::create_directories(library_ / "in use");
  EXPECT_FALSE(Link(kAndroidTarget));
  EXPECT_THAT(error_, StartsWith("Could not put libsarn_game.so in place: "));
  EXPECT_GT(error_.size(), std::string_view("Could not put libsarn_game.so in place: ").size());
  fs::remove_all(library_);

  // Goes once Windows' import libraries are made.
  SetTool(folders_.Linker(), R"(
    for word; do case $word in /out:*) echo built >"${word#/out:}" ;; esac; done
    case $* in *ucrtbase.lib*) rm "$0" ;; esac)");
  // The script deletes itself while making ucrtbase.lib, the third import library, so the fourth
  // call, the link proper, is the first that cannot start.
  EXPECT_FALSE(Link(kWindowsTarget));
  EXPECT_EQ(error_, "Could not start lld-link.exe");
  EXPECT_FALSE(Link(kAndroidTarget));
  EXPECT_EQ(error_, "Could not start ld.lld");
  EXPECT_FALSE(Link(kIphoneTarget));
  EXPECT_EQ(error_, "Could not start ld64.lld");
}

TEST_F(Toolchain, AFailedLinkLeavesNoHalfWrittenLibrary) {
  fs::create_directories(library_ / "in use");
  EXPECT_FALSE(Link(kWindowsTarget));
  EXPECT_EQ(error_, "Could not put sarn_game.dll in place (is the game running?)");
  fs::remove_all(library_);

  sarn::WriteFileText(library_, "old");
  // Writes "half" to the file named after -o, then fails.
  SetTool(folders_.Linker(),
          R"(for word; do [ "$previous" != -o ] || echo half >"$word"; previous=$word; done
             printf broken; exit 1)");
  EXPECT_FALSE(Link(kWindowsTarget));
  EXPECT_EQ(error_, "Could not build an import library:\nbroken");
  EXPECT_FALSE(Link(kAndroidTarget));
  EXPECT_EQ(error_, "Linking failed:\nbroken");
  EXPECT_EQ(Content(library_), "old");
  // iPhone links straight into library_, so "half" has replaced the old content and the file must
  // be deleted. Android's went to library.new and left "old" alone.
  EXPECT_FALSE(Link(kIphoneTarget));
  EXPECT_FALSE(fs::exists(library_));
}

}  // namespace
}  // namespace loader
