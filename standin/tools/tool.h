// The frame that the stand-in tools share, on Linux and, under Wine, on Windows.
#pragma once

#include <cstdint>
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

// A temporary file for a program of the Linux system to read or write by its name. Nothing of it is
// left once this object is gone, also when this tool is ended from outside and never destroys it:
// on Linux it lives in memory, under Wine it is deleted when its last handle closes.
class TemporaryFile {
 public:
  TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  // For RunSystemTool()'s programs, and only while this object lives.
  const std::string& SystemName() const { return system_name_; }

  void Write(const std::string& content);
  std::string Read() const;

 private:
  intptr_t handle_;
  std::string system_name_;
};

}  // namespace standin
