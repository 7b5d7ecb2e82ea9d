/*
 * Sets up a small release whose tools are shell scripts, and gives tests the means to replace a
 * tool and read how it was called. Each script notes its call in a file beside itself before it
 * does its work, and Calls later finds that file by name. The folder on disk is thus the only link
 * between the two.
 */
#include "tests/launcher/release_rig.h"

#include <cstdlib>

#include "support/files.h"
#include "support/text.h"

namespace loader {

namespace fs = std::filesystem;

fs::path Fixture(const std::string& name) { return fs::path(FIXTURES) / name; }

// A missing file gives a text that differs from an empty file's content, so a comparison fails
// readably.
std::string Content(const fs::path& file) { return sarn::ReadFileText(file).value_or("<missing>"); }

ImmutableFile::~ImmutableFile() { Unlock(); }

void ImmutableFile::Unlock() const {
  std::system(("chattr -i '" + file.string() + "' 2>/dev/null").c_str());
}

bool ImmutableFile::Lock() const {
  return std::system(("chattr +i '" + file.string() + "'").c_str()) == 0;
}

ReleaseRig::ReleaseRig() {
  // A value in the caller's environment must not reach the code under test.
  unsetenv("SARN_JOBS");
  for (const char* name :
       {"sarn_fast.exe", "quorruntimerd.dll", "tools/game_dll/sarn_manifest.toml",
        "tools/game_dll/codegen.partition.json", "tools/game_dll/fs/sarn_pch.h",
        "tools/game_dll/fs/layout_check.h", "tools/game_dll/interface/sarn_game.def",
        "tools/game_dll/interface/sarn_hooks.h", "android/interface/sarn_hooks.h",
        "ios/interface/sarn_hooks.h"}) {
    sarn::WriteFileText(root_ / name, name);
  }
  fs::copy_file(Fixture("expected.txt"), folders_.ReleaseList());
  SetTool(generator_, "cp '" FIXTURES "'/generated/* generated/default");
  // Handles both ways of naming an output: a word after -o, and a word that starts with /out:.
  const std::string write_output = R"(
    for word; do
      [ "$previous" != -o ] || echo built >"$word"
      case $word in /out:*) echo built >"${word#/out:}" ;; esac
      previous=$word
    done)";
  SetTool(folders_.Compiler(), write_output);
  SetTool(folders_.Linker(), write_output);
}

void ReleaseRig::SetTool(const fs::path& tool, const std::string& script) const {
  // The call is noted before the script proper, so a tool that fails is counted too.
  sarn::WriteFileText(tool, "#!/bin/sh\nroot='" + root_.string() + "'\n" +
                                R"((IFS='|'; echo "$PWD|$*") | sed "s:$root:~:g" >>"$0.calls")" +
                                "\n" + script + "\n");
  fs::permissions(tool, fs::perms::owner_all);
}

std::vector<std::string> ReleaseRig::Calls(const std::string& tool_name) const {
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_)) {
    if (entry.path().filename() != tool_name + ".calls") continue;
    const std::string text = Content(entry.path());
    const std::vector<std::string_view> lines = sarn::SplitLines(text);
    // The views point into text, so the lines are copied into strings before it goes.
    return {lines.begin(), lines.end()};
  }
  return {};
}

}  // namespace loader
