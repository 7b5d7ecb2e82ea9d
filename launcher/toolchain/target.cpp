/*
 * Describes the three platforms as tables of data and functions, so that the compile and link code
 * needs no branches by platform. RunLinker calls a target's `kit`, hands the result with the
 * response file and output paths to `plan_link`, and runs the linker with the plan it gets back.
 * Each target has its own object folder and link stem, so builds for different platforms do not
 * overwrite each other's objects, response files or logs. The arguments name the response file
 * before RunLinker has written it, so the planners only pass its path on.
 */
#include "launcher/toolchain/target.h"

#include <algorithm>

#include "launcher/run/text_file.h"
#include "support/text.h"

namespace loader {
namespace {

using sarn::PathToUtf8;
using Path = std::filesystem::path;

// The linker's ELF and Mach-O flavours take a backslash for an escape.
std::string Slashed(const Path& path) {
  std::string text = PathToUtf8(path);
  // For example, "C:\kit\a.exports" becomes "C:/kit/a.exports", which Windows accepts as well.
  // Left alone, the backslashes in a response file would be dropped as escapes.
  std::ranges::replace(text, '\\', '/');
  return text;
}

// With /nodefaultlib no library is searched unless it is named, so outside functions come from the
// three import libraries. RunLinker makes those first from their .def files and lists them after
// the objects in the response file. /noentry leaves the DLL without an entry point, so no start-up
// code of its own runs at load.
LinkPlan PlanWindowsLink(const Path& kit, const Path& response_file, const Path& output) {
  return {
      .import_libraries = {"sarn_fast", "quorruntime", "ucrtbase"},
      .arguments = {"/dll", "/noentry", "/nodefaultlib", "/machine:x64", "/debug:none",
                    "/def:" + PathToUtf8(kit / "interface" / "sarn_game.def"),
                    "/out:" + PathToUtf8(output), "@" + PathToUtf8(response_file)},
  };
}

// Needs no import libraries: the linker reads the symbols straight from the two shared objects in
// the kit. "-flavor" has to stay the first argument, as it picks which of lld's linkers runs. The
// page size of 16384 aligns the segments so that the library loads on devices with 16 KiB pages as
// well as on those with 4 KiB.
LinkPlan PlanAndroidLink(const Path& kit, const Path& response_file, const Path& output) {
  // clang-format off
  return {.arguments = {
      "-flavor", "gnu",
      "-shared",
      "-soname", "libsarn_game.so",
      "-Bsymbolic",
      "-z", "now",
      "-z", "relro",
      "-z", "noexecstack",
      "-z", "max-page-size=16384",
      "--hash-style=gnu",
      "-O1",
      "--version-script=" + Slashed(kit / "interface" / "sarn_game.exports"),
      "-o", Slashed(output),
      "@" + Slashed(response_file),
      Slashed(kit / "link" / "libsarn_fast.so"),
      Slashed(kit / "link" / "libquorruntime.so"),
  }};
  // clang-format on
}

// Unlike the other planners this one reads a file of the kit, to fill `response_lines`. If that
// file cannot be read, the plan simply has no such lines, and the link itself decides whether a
// symbol is missing.
LinkPlan PlanIphoneLink(const Path& kit, const Path& response_file, const Path& output) {
  // clang-format off
  LinkPlan plan = {.arguments = {
      "-flavor", "darwin",
      "-arch", "arm64",
      "-platform_version", "ios", "17.0", "17.0",
      "-dylib",
      "-install_name", "@rpath/sarn_game.dylib",
      "-dead_strip_dylibs",
      "-O1",
      "-exported_symbols_list", Slashed(kit / "interface" / "sarn_game.exports"),
      Slashed(kit / "libSystem_ios.tbd"),
      Slashed(kit / "SARN.app" / "libquorruntime.dylib"),
      "-o", Slashed(output),
      "@" + Slashed(response_file),
  }};
  // clang-format on
  if (const auto host_symbols = ReadLines(kit / "interface" / "sarn_game.undefs")) {
    // A line "_foo" becomes "-U _foo", which lets that symbol stay undefined at link time, to be
    // looked up when the library is loaded. Blank lines are skipped because a bare "-U" would take
    // the next word as its symbol.
    for (const std::string& symbol : *host_symbols) {
      if (!symbol.empty()) plan.response_lines.push_back("-U " + symbol);
    }
  }
  return plan;
}

}  // namespace

// The initializers have to follow the order of the fields in Target.
const Target kWindowsTarget = {
    .object_folder = "obj",
    .kit = [](const Folders& folders) { return folders.GameKit(); },
    .compile_flags = {"--target=x86_64-pc-windows-msvc", "-nostdinc++", "-nostdlibinc", "-O2",
                      "-std=gnu++23", "-march=x86-64-v3", "-msse4.1", "-fno-exceptions",
                      "-fno-rtti", "-fno-threadsafe-statics", "-fno-math-errno", "-w"},
    .has_system_headers = false,
    .release_sources = {"game_dll.cpp", "fs_crt.cpp"},
    .library = "sarn_game.dll",
    .linker = "lld-link.exe",
    .link_stem = "link",
    .spell = PathToUtf8,
    .plan_link = PlanWindowsLink,
    .move_failure = [](const std::error_code&) -> std::string {
      // Windows does not let a loaded DLL be replaced, hence the hint. The library linked under
      // the ".new" name is what failed to move.
      return "Could not put sarn_game.dll in place (is the game running?)";
    },
};

const Target kAndroidTarget = {
    .object_folder = "obj_android",
    .kit = [](const Folders& folders) { return folders.launcher / "android"; },
    .compile_flags = {"--target=aarch64-linux-android30", "-nostdinc++", "-nostdlibinc", "-fPIC",
                      "-fno-semantic-interposition", "-fno-stack-protector", "-O2", "-std=gnu++23",
                      "-march=armv8.2-a+lse+rcpc+dotprod", "-fno-exceptions", "-fno-rtti",
                      "-fno-threadsafe-statics", "-fno-math-errno", "-w"},
    .has_system_headers = true,
    .release_sources = {"game_dll.cpp"},
    .library = "libsarn_game.so for Android",
    .linker = "ld.lld",
    .link_stem = "link_android",
    .spell = Slashed,
    .plan_link = PlanAndroidLink,
    .move_failure = [](const std::error_code& cause) -> std::string {
      return "Could not put libsarn_game.so in place: " + cause.message();
    },
};

// The null `move_failure` makes LinkGameLibrary link straight to the final name and delete what is
// left there after a failure.
const Target kIphoneTarget = {
    .object_folder = "obj_ios",
    .kit = [](const Folders& folders) { return folders.launcher / "ios"; },
    .compile_flags = {"--target=arm64-apple-ios17.0", "-nostdinc++", "-nostdlibinc",
                      "-fno-stack-protector", "-O2", "-std=gnu++23", "-mcpu=apple-a14",
                      "-fno-exceptions", "-fno-rtti", "-fno-threadsafe-statics", "-fno-math-errno",
                      "-w"},
    .has_system_headers = true,
    .release_sources = {"game_dll.cpp"},
    .library = "sarn_game.dylib for iPhone",
    .linker = "ld64.lld",
    .link_stem = "link_ios",
    .spell = Slashed,
    .plan_link = PlanIphoneLink,
    .move_failure = nullptr,
};

}  // namespace loader
