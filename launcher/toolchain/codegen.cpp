/*
 * Runs the code generator on the installed game files and checks what it wrote. RunCodegen stages
 * the inputs in a fresh build folder, starts the tool there and polls it, so that progress and a
 * cancel are handled while it works. CheckGeneratedCode comes afterwards and compares the output
 * with the hashes in the release list. Both return false on failure; a cancel also gives false,
 * but without a reported error.
 */
#include "launcher/toolchain/codegen.h"

#include <fmt/format.h>

#include "launcher/run/file_utilities.h"
#include "launcher/toolchain/tool_runner.h"
#include "support/files.h"
#include "support/text.h"

namespace loader {
namespace {

constexpr const char* kManifest = "sarn_manifest.toml";
constexpr const char* kPartition = "codegen.partition.json";
constexpr std::chrono::milliseconds kPollInterval{1000};
constexpr size_t kLogTailBytes = 600;
constexpr size_t kFilesPerProgressReport = 50;

// Lays out the build folder as the generator expects it: the manifest at the top, the executables
// under "assets". The removal has to come first, or it would take the staged files with it.
bool StageInputs(Run& run) {
  const Folders& folders = run.folders;
  const std::filesystem::path assets = folders.Build() / "assets";
  // Each build starts afresh: one that was stopped or killed may have left objects, logs and
  // response files, which would otherwise outlive the next install.
  if (const std::optional<RemovalFailure> stuck = RemoveFolder(folders.Build())) {
    return run.report.Fail(
        "Could not delete " + sarn::PrintablePath(stuck->path) +
        ", which an earlier build left: " + std::string(sarn::Trim(stuck->reason.message())));
  }
  sarn::CreateFolders(folders.Generated());
  sarn::CreateFolders(assets);
  if (const auto failure = CopyOver(folders.GameKit() / kManifest, folders.Build() / kManifest)) {
    return run.report.Fail("Could not stage the manifest: " + failure.message());
  }
  // The generator can do without; if its output then differs, the check says so.
  std::ignore = CopyOver(folders.GameKit() / kPartition, folders.Generated() / kPartition);
  // Both files are required; if either cannot be copied, the build stops before the generator
  // starts.
  for (const std::string name : {"default.xex", "default.xexp"}) {
    if (const auto failure = CopyOver(folders.GameData() / name, assets / name)) {
      return run.report.Fail("Could not stage " + name + ": " + failure.message());
    }
  }
  return true;
}

}  // namespace

bool RunCodegen(Run& run, const ExpectedTable& gen) {
  if (!StageInputs(run)) return false;
  run.ui().Stage("Recompiling the game executable to C++ (several minutes)...");
  run.report.Log("Running codegen");
  // The manifest is named without a folder, so it is found through the working folder, where
  // StageInputs put it.
  const ToolCall call = {.program = run.folders.launcher / "quorlinkrd.exe",
                         .arguments = {"--log-level", "info", "codegen", kManifest},
                         .working_folder = run.folders.Build(),
                         .log = run.folders.Logs() / "codegen.log"};
  const std::unique_ptr<Tool> generator = RunTool(call);
  if (!generator) return run.report.Fail("Could not start quorlinkrd.exe");

  std::optional<int> exit_code;
  // WaitFor gives nothing while the tool still runs. Its exit code may be 0, so the loop tests
  // whether there is a value, not what it is.
  while (!(exit_code = generator->WaitFor(kPollInterval))) {
    if (run.ui().Cancelled()) return false;
    // The tool is not asked how far it is: the files present so far are counted against the number
    // the release list expects. This is an estimate, as a staged partition file is counted too.
    run.ui().Progress(kCodegenProgress.At(ListFolder(run.folders.Generated()).size(), gen.size()));
  }
  if (*exit_code != 0) {
    return run.report.Fail(fmt::format("Codegen failed (exit {}). See {}:\n{}", *exit_code,
                                       sarn::PrintablePath(call.log),
                                       ReadLogTail(call.log, kLogTailBytes)));
  }
  run.ui().Progress(kCodegenProgress.end);
  return true;
}

bool CheckGeneratedCode(Run& run, const ExpectedTable& gen) {
  run.ui().Stage("Checking the generated code...");
  // Views into the paths of `gen`, which outlives them.
  std::vector<std::string_view> differing;
  size_t checked = 0;
  // Goes through the whole table even after a mismatch, so that the message can give the full
  // count. Files in the folder that the table does not list are not looked at.
  for (const auto& [path, expected] : gen) {
    if (Sha256File(run.folders.Generated() / sarn::PathFromUtf8(path)) != expected.sha256) {
      differing.push_back(path);
    }
    // Reports now and then, not for each file: 120 files give reports at 50 and 100.
    if (++checked % kFilesPerProgressReport == 0) {
      run.ui().Progress(kCheckProgress.At(checked, gen.size()));
    }
  }
  if (!differing.empty()) {
    return run.report.Fail(
        fmt::format("{} generated file(s) differ from the reference build (first: {}). The codegen "
                    "tool or your files differ from what this release was made with.",
                    differing.size(), sarn::Printable(differing.front())));
  }
  run.report.Log(fmt::format("Generated code matches the reference build ({} files).", gen.size()));
  return true;
}

}  // namespace loader
