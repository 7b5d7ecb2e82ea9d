// The frame that the stand-in tools share, on Linux and, under Wine, on Windows.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace standin {

// Ends the tool with exit code 1 and this message on standard error.
using ToolError = std::runtime_error;

// Each tool defines it. The arguments are UTF-8; the first is the program.
int ToolMain(const std::vector<std::string>& arguments);

// For the entry point: runs ToolMain() and reports a ToolError.
int RunToolMain(const std::vector<std::string>& arguments);

// Refuses an argument that reads as an option.
std::filesystem::path PathArgument(const std::string& argument);
std::string ReadInput(const std::filesystem::path& path);
void WriteOutput(const std::filesystem::path& path, const std::string& content);

// The name by which a program of the Linux system knows a file.
std::string SystemPath(const std::filesystem::path& path);

// Runs a program of the Linux system, found on its search path, in the current folder, and returns
// its exit code. Its output becomes ours.
int RunSystemTool(const std::vector<std::string>& arguments);

// A fresh name in the folder for temporary files. The file is removed with this object.
class TemporaryFile {
 public:
  TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace standin
