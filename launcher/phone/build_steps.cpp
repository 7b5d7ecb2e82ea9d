#include "launcher/phone/build_steps.h"

#include <fmt/format.h>

#include <algorithm>

#include "launcher/install/launcher_folder.h"
#include "launcher/phone/zip_writer.h"
#include "launcher/run/file_utilities.h"
#include "launcher/toolchain/codegen.h"
#include "support/files.h"
#include "support/text.h"

namespace loader {

using Path = std::filesystem::path;

bool BeginPhoneBuild(Run& run, std::string_view phone, std::span<const char* const> release_files) {
  run.report.Log(fmt::format("---- {} build", phone));
  if (!IsInstalled(run.folders.game)) {
    return run.report.Fail(
        fmt::format("Set up the game on this computer first (Install), then build for {}.", phone));
  }
  for (std::string file : release_files) {
    if (sarn::FileExists(run.folders.launcher / file)) continue;
    std::ranges::replace(file, '/', '\\');
    return run.report.Fail(
        fmt::format("This download has no {} files ({} is missing).", phone, file));
  }
  return true;
}

std::optional<ObjectFiles> CompileForPhone(Run& run, const ExpectedTables& expected,
                                           const Target& target) {
  if (!RunCodegen(run, expected.gen) || !CheckGeneratedCode(run, expected.gen)) return std::nullopt;
  return CompileGameCode(run, expected.gen, target);
}

bool AddReleaseList(Run& run, const Path& folder, std::string_view package) {
  return !CopyOver(run.folders.ReleaseList(), folder / "expected.txt") ||
         run.report.Fail(fmt::format("Could not copy expected.txt into {}", package));
}

bool AddTextFile(Run& run, const Path& file, std::span<const std::string> lines) {
  return WriteLines(file, lines) || run.report.Fail("Could not write " + sarn::PrintablePath(file));
}

bool Pack(Run& run, const Path& folder, const std::string& name_prefix, const Path& archive,
          bool mark_executables) {
  run.ui().Stage(fmt::format("Packing {}...", sarn::PrintablePath(archive.filename())));
  return ZipFolder(folder, name_prefix, archive, mark_executables) ||
         run.report.Fail("Could not write " + sarn::PrintablePath(archive));
}

void FinishPhoneBuild(Run& run, std::string_view phone, const Path& archive,
                      const std::string& advice) {
  RemoveAll(run.folders.Build());
  run.report.Log(fmt::format("---- {} build finished: {}", phone, sarn::PrintablePath(archive)));
  run.ui().Progress(1.0);
  run.ui().Stage(advice);
}

}  // namespace loader
