/*
 * Wraps whole-file access for the tools so that each failure throws, and turns whatever exception
 * reaches RunToolMain() into a message on standard error and exit code 1.
 */
#include "standin/tools/tool.h"

#include <cstdio>

#include "support/files.h"
#include "support/text.h"

namespace standin {

int RunToolMain(const std::vector<std::string>& arguments) {
  try {
    // ToolMain()'s own result becomes the exit code when nothing is thrown.
    return ToolMain(arguments);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}

std::filesystem::path PathArgument(const std::string& argument) {
  // A file whose name begins with a dash can still be given as ./-name.
  if (argument.starts_with('-')) throw ToolError("unknown option " + argument);
  return sarn::PathFromUtf8(argument);
}

std::string ReadInput(const std::filesystem::path& path) {
  std::optional<std::string> content = sarn::ReadFileText(path);
  if (!content) throw ToolError("cannot read " + sarn::PathToUtf8(path));
  return std::move(*content);
}

void WriteOutput(const std::filesystem::path& path, const std::string& content) {
  if (!sarn::WriteFileText(path, content))
    throw ToolError("cannot write " + sarn::PathToUtf8(path));
}

}  // namespace standin
