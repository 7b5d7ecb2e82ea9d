/*
 * Keeps temporary files in anonymous memory and starts system programs as child processes. One
 * descriptor serves as the handle and, through /proc, as the file's name: a child that inherits
 * descriptor 5 opens the same memory as /proc/self/fd/5. The descriptor must therefore stay open
 * until the child has ended.
 */
#include <sys/mman.h>
#include <unistd.h>

#include "standin/tools/tool.h"
#include "support/process.h"

namespace standin {

// Inherited by the programs that RunSystemTool() starts, which open it by its name in /proc.
TemporaryFile::TemporaryFile() : handle_(memfd_create("sarn-tool", 0)) {
  if (handle_ < 0) throw ToolError("cannot make a temporary file");
  system_name_ = "/proc/self/fd/" + std::to_string(handle_);
}

TemporaryFile::~TemporaryFile() { close(static_cast<int>(handle_)); }

void TemporaryFile::Write(const std::string& content) {
  const int file = static_cast<int>(handle_);
  // Truncating first keeps the tail of longer, earlier content from surviving.
  if (ftruncate(file, 0) != 0 ||
      pwrite(file, content.data(), content.size(), 0) != static_cast<ssize_t>(content.size())) {
    throw ToolError("cannot write a temporary file");
  }
}

std::string TemporaryFile::Read() const {
  std::string content;
  char buffer[4096];
  // Reads at an explicit offset, the number of bytes gathered so far, so the descriptor's own
  // position does not matter.
  for (ssize_t size; (size = pread(static_cast<int>(handle_), buffer, sizeof buffer,
                                   static_cast<off_t>(content.size()))) > 0;) {
    content.append(buffer, static_cast<size_t>(size));
  }
  return content;
}

std::string SystemPath(const std::filesystem::path& path) { return path.string(); }

int RunSystemTool(const std::vector<std::string>& arguments) {
  auto process = sarn::Process::Start({.arguments = arguments, .background = false});
  if (!process) throw ToolError("cannot start " + arguments[0]);
  return process->Wait();
}

}  // namespace standin

int main(int count, char** values) { return standin::RunToolMain({values, values + count}); }
