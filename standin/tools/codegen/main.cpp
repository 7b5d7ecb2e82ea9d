// Stands in for the SDK's code generator. It insists on the manifest, the executables and the
// partition file that the real one reads, and then emits the synthetic game's sources.
#include <fmt/core.h>
#include <toml++/toml.h>

#include <algorithm>
#include <array>

#include "standin/tools/codegen/game_sources.h"
#include "standin/tools/tool.h"
#include "support/text.h"

namespace standin {
namespace {

constexpr std::array kOptions = {"--log-level", "info", "codegen"};

// Relative to the current folder.
std::filesystem::path PathIn(const toml::table& manifest, const char* key) {
  const std::optional<std::string> path = manifest[key].value<std::string>();
  if (!path) throw ToolError(fmt::format("the manifest has no {}", key));
  return sarn::PathFromUtf8(*path);
}

}  // namespace

int ToolMain(const std::vector<std::string>& arguments) {
  if (arguments.size() != kOptions.size() + 2 ||
      !std::equal(kOptions.begin(), kOptions.end(), arguments.begin() + 1)) {
    throw ToolError("usage: --log-level info codegen <manifest>");
  }
  const toml::table manifest = toml::parse(ReadInput(PathArgument(arguments.back())));
  if (!ReadInput(PathIn(manifest, "executable")).starts_with("XEX2")) {
    throw ToolError("the executable is no XEX image");
  }
  if (ReadInput(PathIn(manifest, "patch")).empty()) throw ToolError("the patch is empty");

  const std::filesystem::path output = PathIn(manifest, "output");
  // The real generator finds it among its output, where the launcher puts it beforehand.
  if (!ReadInput(output / "codegen.partition.json").starts_with('{')) {
    throw ToolError("the partition file is no JSON object");
  }
  for (const SourceFile& file : GameSources()) {
    WriteOutput(output / sarn::PathFromUtf8(file.path), std::string(file.text));
  }
  fmt::print("Wrote {} files\n", GameSources().size());
  return 0;
}

}  // namespace standin
