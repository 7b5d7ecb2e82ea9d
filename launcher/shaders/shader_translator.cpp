/*
 * Turns a shader container into a SPIR-V module for the phone by running two Windows tools in turn
 * and editing the files between them. TranslateShader gets HLSL from the first tool, adapts its
 * constant loads, writes a marker or a variant where one is due, and has CompileShaderSpirv run
 * dxc. Modules and markers go to the output folder, HLSL and logs to the work folder. IsTranslated
 * judges by the files alone, so the order in which they appear matters.
 */
#include "launcher/shaders/shader_translator.h"

#include <algorithm>

#include "launcher/run/file_utilities.h"
#include "launcher/run/text_file.h"
#include "launcher/shaders/constant_loads.h"
#include "launcher/shaders/lower_int64.h"
#include "launcher/toolchain/tool_runner.h"
#include "support/bytes.h"
#include "support/files.h"
#include "support/shader_tools.h"
#include "support/text.h"

namespace loader {
namespace {

using sarn::AsBytes;
using sarn::PathFromUtf8;
using sarn::PathToUtf8;
using Path = std::filesystem::path;

constexpr char kPenumbraShader[] = "ps_D258EBE32001470C";
constexpr char kPenumbraVariant[] = "ps_D258EBE32001470C_tiles2";
constexpr std::string_view kKeepTheirLoadsOnIphone[] = {"ps_6A340C638FB8D4C2",
                                                        "vs_5338696E6825DEA1"};
constexpr std::chrono::milliseconds kStopPollInterval{100};

bool IsPixelShader(const std::string& name) { return name.starts_with("ps_"); }

// The user is sent to the shader's log, so a failure is noted there.
bool Write(const Path& file, std::span<const uint8_t> bytes, const Path& log) {
  if (sarn::WriteFileBytes(file, bytes)) return true;
  LogFile(log).WriteLine("Could not write " + sarn::PrintablePath(file));
  return false;
}

bool LowerModuleFile(const Path& file, const Path& log) {
  const std::string bytes = sarn::ReadFileText(file).value_or("");
  // Bytes beyond the last whole word are dropped: 10 bytes give 2 words.
  std::vector<uint32_t> words(bytes.size() / sizeof(uint32_t));
  bytes.copy(reinterpret_cast<char*>(words.data()), words.size() * sizeof(uint32_t));
  std::string error;
  // A missing file reads as empty and is refused here. A module without 64-bit integers succeeds
  // with its words unchanged.
  if (words.empty() || !sarn::adreno::LowerInt64(words, &error)) {
    LogFile(log).WriteLine("lower_int64: " + error);
    return false;
  }
  return Write(file, AsBytes(words), log);
}

}  // namespace

// The marker is not looked for, since TranslateShader writes it before the module and gives up if
// that fails.
bool ShaderTranslator::IsTranslated(const std::string& name) const {
  return sarn::FileExists(SpirvOf(name)) &&
         (name != kPenumbraShader || sarn::FileExists(SpirvOf(kPenumbraVariant)));
}

bool ShaderTranslator::TranslateShader(const std::string& name, const Path& container,
                                       const std::stop_token& stop) const {
  const Path log = LogOf(name);
  if (!RunShaderTool("XenosRecomp.exe",
                     {PathToUtf8(container), PathToUtf8(HlslOf(name)),
                      PathToUtf8(places_.work / "shader_common.h")},
                     log, stop)) {
    return false;
  }
  std::optional<std::string> hlsl = sarn::ReadFileText(HlslOf(name));
  if (!hlsl || !AdaptConstantLoads(name, *hlsl, log)) return false;
  if (!Write(HlslOf(name), AsBytes(*hlsl), log)) return false;

  // The main module comes last: its presence says that the marker and the variant are there too.
  if (!IsPixelShader(name) && hlsl->find(sarn::shader_tools::kIndirectFetch) != hlsl->npos &&
      !Write(places_.output / PathFromUtf8(name + ".indirect"), {}, log)) {
    return false;
  }
  if (name == kPenumbraShader && !MakeTilesVariant(*hlsl, log, stop)) return false;
  const bool compiled = CompileShaderSpirv(name, log, stop);
  // The HLSL goes whether or not dxc succeeded, but after a failure the log stays for the user to
  // read.
  sarn::RemoveFile(HlslOf(name));
  if (compiled) sarn::RemoveFile(log);
  return compiled;
}

bool ShaderTranslator::AdaptConstantLoads(const std::string& name, std::string& hlsl,
                                          const Path& log) const {
  if (phone_ == Phone::kIphone && std::ranges::count(kKeepTheirLoadsOnIphone, name)) return true;
  std::string error;
  if (RewriteConstantLoads(hlsl, &error)) return true;
  LogFile(log).WriteLine(error);
  return false;
}

bool ShaderTranslator::MakeTilesVariant(std::string hlsl, const Path& log,
                                        const std::stop_token& stop) const {
  // Each edit works on the text left by the one before and changes the first match only. A line
  // that is not found ends the attempt, so no half-edited variant is compiled.
  for (const auto& replacement : sarn::shader_tools::kTilesVariant) {
    const size_t at = hlsl.find(replacement.line);
    if (at == hlsl.npos) return false;
    hlsl.replace(at, replacement.line.size(), replacement.by);
  }
  return Write(HlslOf(kPenumbraVariant), AsBytes(hlsl), log) &&
         CompileShaderSpirv(kPenumbraVariant, log, stop);
}

bool ShaderTranslator::CompileShaderSpirv(const std::string& name, const Path& log,
                                          const std::stop_token& stop) const {
  // IsTranslated takes a file under the final name as finished, so the module is compiled and
  // lowered under another name and moved only then.
  const Path temporary = WithSuffix(SpirvOf(name), ".tmp");
  const auto arguments =
      sarn::shader_tools::CompilerArguments(IsPixelShader(name), HlslOf(name), temporary);
  // Each step runs only if the one before it succeeded. MoveIntoPlace gives a true value on
  // failure, hence the negation.
  const bool done = RunShaderTool("dxc.exe", arguments, log, stop) &&
                    (phone_ != Phone::kAndroid || LowerModuleFile(temporary, log)) &&
                    !sarn::MoveIntoPlace(temporary, SpirvOf(name));
  // A few failures are tolerated, and what lies in this folder is packed.
  if (!done) sarn::RemoveFile(temporary);
  return done;
}

// A tool that hangs must not hold up a cancel: the pool joins its workers before it returns.
bool ShaderTranslator::RunShaderTool(const char* tool, std::vector<std::string> arguments,
                                     const Path& log, const std::stop_token& stop) const {
  const std::unique_ptr<Tool> running =
      RunTool({places_.tools / tool, std::move(arguments), places_.work, log});
  if (!running) return false;
  std::optional<int> exit_code;
  // WaitFor gives nothing while the tool still runs. An exit code of 0 ends the loop too, because
  // the test asks whether there is a code, not what it is. A stop request is noticed after about
  // one interval at most.
  while (!(exit_code = running->WaitFor(kStopPollInterval))) {
    if (stop.stop_requested()) return false;
  }
  return *exit_code == 0;
}

Path ShaderTranslator::LogOf(const std::string& name) const {
  return places_.work / PathFromUtf8(name + ".log");
}

Path ShaderTranslator::HlslOf(const std::string& name) const {
  return places_.work / PathFromUtf8(name + ".hlsl");
}

Path ShaderTranslator::SpirvOf(const std::string& name) const {
  return places_.output / PathFromUtf8(name + ".spv");
}

}  // namespace loader
