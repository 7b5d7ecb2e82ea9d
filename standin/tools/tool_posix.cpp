#include "standin/tools/tool.h"
#include "support/process.h"

namespace standin {

std::string SystemPath(const std::filesystem::path& path) { return path.string(); }

int RunSystemTool(const std::vector<std::string>& arguments) {
  auto process = sarn::Process::Start({.arguments = arguments, .background = false});
  if (!process) throw ToolError("cannot start " + arguments[0]);
  return process->Wait();
}

}  // namespace standin

int main(int count, char** values) { return standin::RunToolMain({values, values + count}); }
