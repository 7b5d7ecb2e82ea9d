#include "launcher/toolchain/link.h"

#include <fmt/format.h>

#include "launcher/run/file_utilities.h"
#include "launcher/toolchain/tool_runner.h"
#include "support/files.h"
#include "support/text.h"

namespace loader {
namespace {

using sarn::PathToUtf8;
using Path = std::filesystem::path;

constexpr size_t kImportLogTailBytes = 800;
constexpr size_t kLinkLogTailBytes = 1500;

// The linker writes under a temporary name made from the output's path, in which it takes every
// "%" for a random character; so a "%" in the folder above ours made every link fail. The path
// from the work folder, where the linker runs, holds only names of ours.
Path FromWorkFolder(const Run& run, const Path& path) {
  const Path relative = path.lexically_relative(run.folders.Build());
  return relative.empty() ? path : relative;
}

bool MakeImportLibrary(Run& run, const Path& definition, const Path& library) {
  const ToolCall call = {.program = run.folders.Linker(),
                         .arguments = {"/lib", "/machine:x64", "/def:" + PathToUtf8(definition),
                                       "/out:" + PathToUtf8(FromWorkFolder(run, library))},
                         .working_folder = run.folders.Build(),
                         .log = run.folders.Logs() / "implib.log"};
  const std::unique_ptr<Tool> linker = RunTool(call);
  return (linker && linker->Wait() == 0) ||
         run.report.Fail(
             "Could not build an import library:\n" +
             ToolFailureDetails(run.machine, call.log, kImportLogTailBytes, library.parent_path()));
}

bool RunLinker(Run& run, const Target& target, ObjectFiles inputs, const Path& output) {
  const Folders& folders = run.folders;
  const Path kit = target.kit(folders);
  const Path response_file = WithSuffix(folders.Build() / target.link_stem, ".rsp");
  const LinkPlan plan = target.plan_link(kit, response_file, FromWorkFolder(run, output));
  for (const std::string& name : plan.import_libraries) {
    inputs.push_back(folders.Build() / (name + ".lib"));
    if (!MakeImportLibrary(run, kit / "interface" / (name + ".def"), inputs.back())) return false;
  }

  std::vector<std::string> lines;
  for (const Path& input : inputs) lines.push_back('"' + target.spell(input) + '"');
  lines.insert(lines.end(), plan.response_lines.begin(), plan.response_lines.end());
  // At once, rather than letting the linker fail on half a list.
  if (!WriteLines(response_file, lines)) {
    return run.report.Fail("Could not write " + sarn::PrintablePath(response_file));
  }

  const Path log = WithSuffix(folders.Logs() / target.link_stem, ".log");
  const std::unique_ptr<Tool> linker =
      RunTool({folders.Linker(), plan.arguments, folders.Build(), log});
  if (!linker) return run.report.Fail(fmt::format("Could not start {}", target.linker));
  return linker->Wait() == 0 ||
         run.report.Fail("Linking failed:\n" + ToolFailureDetails(run.machine, log,
                                                                  kLinkLogTailBytes,
                                                                  output.parent_path()));
}

bool LinkThenMove(Run& run, const Target& target, const ObjectFiles& objects, const Path& library) {
  const Path fresh = WithSuffix(library, ".new");
  if (!RunLinker(run, target, objects, fresh)) return false;
  const std::error_code failure = sarn::MoveIntoPlace(fresh, library);
  return !failure || run.report.Fail(target.move_failure(failure));
}

bool LinkInPlace(Run& run, const Target& target, const ObjectFiles& objects, const Path& library) {
  if (RunLinker(run, target, objects, library)) return true;
  // The next build would take whatever is left for a finished library.
  sarn::RemoveFile(library);
  return false;
}

}  // namespace

bool LinkGameLibrary(Run& run, const Target& target, const ObjectFiles& objects,
                     const Path& library) {
  run.ui().Stage(fmt::format("Linking {}...", target.library));
  const auto link = target.move_failure ? LinkThenMove : LinkInPlace;
  if (!link(run, target, objects, library)) return false;
  run.report.Log(fmt::format("Built {}", target.library));
  return true;
}

}  // namespace loader
