/*
 * Holds the steps that the phone builds chain with &&, so each reports success as a bool or a
 * filled optional. The made-files list links them across runs: linking and shader translation
 * enter what they produced, and a later run keeps only shader files that still match. Clearing the
 * work folder comes last, once the archive exists.
 */
#include "launcher/phone/build_steps.h"

#include <fmt/format.h>

#include <algorithm>

#include "launcher/install/launcher_folder.h"
#include "launcher/phone/zip_writer.h"
#include "launcher/run/file_utilities.h"
#include "launcher/shaders/translate_shaders.h"
#include "launcher/toolchain/codegen.h"
#include "launcher/toolchain/link.h"
#include "support/files.h"
#include "support/text.h"

namespace loader {

using Path = std::filesystem::path;

namespace {

// The module that stands for all the files of its shader: "vs_X.spv" for "vs_X.indirect", and
// "ps_X.spv" for "ps_X_tiles2.spv".
Path MainModuleOf(const Path& file) {
  // The search starts at 3 to pass over the underscore of "vs_" or "ps_". "ps_X_tiles2" is cut at
  // its second underscore to "ps_X"; "vs_X" has no second one, so find gives npos and the whole
  // stem is kept.
  const std::string stem = sarn::PathToUtf8(file.stem());
  return file.parent_path() / sarn::PathFromUtf8(stem.substr(0, stem.find('_', 3)) + ".spv");
}

}  // namespace

bool BeginPhoneBuild(Run& run, std::string_view phone, std::span<const char* const> release_files) {
  run.report.Log(fmt::format("---- {} build", phone));
  if (!IsInstalled(run.folders.game)) {
    return run.report.Fail(
        fmt::format("Set up the game on this computer first (Install), then build for {}.", phone));
  }
  // A copy of the name, because it gets backslashes for the message once the lookup has failed.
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
  // The generated code is checked before it is compiled, so a wrong result ends the build before
  // the compile starts.
  if (!RunCodegen(run, expected.gen) || !CheckGeneratedCode(run, expected.gen)) return std::nullopt;
  return CompileGameCode(run, expected.gen, target);
}

bool LinkPhoneLibrary(Run& run, MadeFiles& made, const Target& target, const ObjectFiles& objects,
                      const Path& library) {
  if (!LinkGameLibrary(run, target, objects, library)) return false;
  // Recorded only after a successful link, so a library left by a failed one is not entered as
  // made.
  made.Record(library);
  return true;
}

bool TranslateNewShaders(Run& run, MadeFiles& made, const Path& folder, Phone phone) {
  for (const Path& file : ListFolder(folder)) {
    std::error_code failure;
    // Passing an error code keeps this from throwing. A file that an earlier round removed is no
    // longer a regular file and is skipped.
    if (!std::filesystem::is_regular_file(file, failure) || made.Holds(file)) continue;
    made.Remove(file);
    // The main module decides whether a shader is translated, so it goes too: a changed
    // "ps_X_tiles2.spv" also removes "ps_X.spv", and the whole shader is done again.
    made.Remove(MainModuleOf(file));
  }
  // Also after a failure: what was translated is whole, and need not be done again.
  const bool translated = TranslateShaders(run, folder, phone);
  // Without this the new files would be unknown to the next run, which would remove and translate
  // them again.
  made.RecordNew(folder);
  return translated;
}

bool AddReleaseList(Run& run, const Path& folder, std::string_view package) {
  // CopyOver returns an error, so a false value means success.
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
  // Both builds call this only after packing has succeeded, so a build that fails earlier does not
  // clear its work folder here.
  RemoveAll(run.folders.Build());
  run.report.Log(fmt::format("---- {} build finished: {}", phone, sarn::PrintablePath(archive)));
  run.ui().Progress(1.0);
  run.ui().Stage(advice);
}

}  // namespace loader
