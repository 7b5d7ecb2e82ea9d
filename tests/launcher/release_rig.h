#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "launcher/install/game_sources.h"
#include "launcher/run/folders.h"
#include "launcher/system/machine.h"
#include "tests/support/temp_folder.h"

namespace loader {

// What make_fixtures.py wrote.
std::filesystem::path Fixture(const std::string& name);
std::string Content(const std::filesystem::path& file);

struct FakeMachine : Machine {
  bool HasAvx2() const override { return avx2; }
  bool CanLoadLibrary(std::string_view name) const override { return name != missing_library; }
  int ProcessorCount() const override { return processors; }
  uint64_t AvailableMemoryBytes() const override { return memory_mib << 20; }
  std::optional<uint64_t> FreeDiskBytes(const std::filesystem::path&) const override {
    return free_bytes;
  }

  bool avx2 = true;
  std::string missing_library;
  int processors = 8;
  uint64_t memory_mib = 65536;
  std::optional<uint64_t> free_bytes;
};

struct RecordingUi : InstallUi {
  void Stage(const std::string& text) override { stages.push_back(text); }
  void Log(const std::string& text) override { lines.push_back(text); }
  void Progress(double fraction) override { progress.push_back(fraction); }
  bool Cancelled() override { return cancel_when && cancel_when(); }
  bool Ask(const std::string& text) override {
    question = text;
    return answer;
  }

  std::vector<std::string> stages;
  std::vector<std::string> lines;
  std::vector<double> progress;
  std::string question;
  bool answer = false;
  std::function<bool()> cancel_when;
};

// Makes the file immutable, once it is there, for as long as this lives: it can be read but not
// written or deleted, even by root.
struct ImmutableFile {
  ~ImmutableFile();
  bool Lock() const;
  void Unlock() const;
  std::filesystem::path file;
};

// A complete release in a folder with a blank in its name. Its tools are shell scripts that write
// their outputs and note their arguments.
class ReleaseRig : public testing::Test {
 protected:
  ReleaseRig();

  // Replaces a tool. The script starts in the tool's working folder, with $root set.
  void SetTool(const std::filesystem::path& tool, const std::string& script) const;
  // One entry for each time that a tool of this name ran: "<working folder>|<argument>|...", with
  // the root folder written as "~".
  std::vector<std::string> Calls(const std::string& tool_name) const;

  sarn::test::TempFolder temp_;
  const std::filesystem::path root_ = temp_ / "the release";
  const Folders folders_ = Folders::At(root_);
  const std::filesystem::path generator_ = root_ / "quorlinkrd.exe";
  Picks picks_ = {Fixture("disc1.iso"), Fixture("disc2.iso"), Fixture("title_update")};
  FakeMachine machine_;
  RecordingUi ui_;
  std::string error_;
};

}  // namespace loader
