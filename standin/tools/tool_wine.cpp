/*
 * Runs Linux programs from a Windows process through functions that Wine exports, and brings their
 * output back. RunSystemTool() gives a shell the Linux names of the current folder and of a
 * TemporaryFile; the child appends its output there, and once it has ended the text is copied to
 * our standard output. SystemPath() makes these names, also for the TemporaryFile constructor.
 */
#include <windows.h>

#include <fmt/format.h>

#include <random>

#include "standin/tools/tool.h"
#include "support/text.h"

namespace standin {
namespace {

// Wine hands a Linux child neither our standard handles nor our current folder, and does not end it
// with us. Arguments: the folder, the output file, the command.
constexpr char kLaunchScript[] =
    R"(cd "$1" && exec >>"$2" 2>&1 </dev/null && shift 2 && exec setpriv --pdeathsig KILL "$@")";

// Looks the function up at run time, because Windows' own libraries do not export these names. The
// library must already be loaded, since GetModuleHandleW() does not load it.
template <typename Function>
Function* WineFunction(const wchar_t* library, const char* name) {
  const FARPROC address = GetProcAddress(GetModuleHandleW(library), name);
  if (!address) throw ToolError("this stand-in runs only under Wine");
  return reinterpret_cast<Function*>(reinterpret_cast<void*>(address));
}

}  // namespace

// Wine translates only what exists, and at most one more name.
std::string SystemPath(const std::filesystem::path& path) {
  static const auto unix_name =
      WineFunction<char*(const wchar_t*)>(L"kernel32.dll", "wine_get_unix_file_name");
  char* name = unix_name(path.c_str());
  if (!name) {
    // Without a translation, the parent is translated and the last name appended. If Z:\tmp exists
    // but x in it does not, Z:\tmp\x\y becomes the name of Z:\tmp\x plus /y. A bare root ends the
    // recursion.
    if (!path.has_relative_path()) throw ToolError("no such drive: " + sarn::PathToUtf8(path));
    return SystemPath(path.parent_path()) + '/' + sarn::PathToUtf8(path.filename());
  }
  const std::string result = name;
  // Wine allocates the name on the process heap, so it is copied first and then freed there.
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

int RunSystemTool(const std::vector<std::string>& arguments) {
  const TemporaryFile output;
  const std::string folder = SystemPath(std::filesystem::current_path());
  // The "sh" after the script becomes $0, which makes the folder $1 and the output file $2; "shift
  // 2" then leaves just the command in "$@".
  std::vector<const char*> command = {"/bin/sh", "-c",           kLaunchScript,
                                      "sh",      folder.c_str(), output.SystemName().c_str()};
  // Borrows the strings' memory, so the arguments must stay unchanged until the spawn returns.
  for (const std::string& argument : arguments) command.push_back(argument.c_str());
  command.push_back(nullptr);

  const auto spawn =
      WineFunction<LONG WINAPI(const char* const*, int)>(L"ntdll.dll", "__wine_unix_spawnvp");
  // TRUE waits for the child to end, so its output is complete when it is read below.
  const int exit_code = spawn(command.data(), TRUE);
  const std::string printed = output.Read();
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), printed.data(), static_cast<DWORD>(printed.size()),
            &written, nullptr);
  return exit_code;
}

// Deleted on close, so that it also goes when this tool is ended from outside.
TemporaryFile::TemporaryFile() {
  std::random_device random;
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     fmt::format("sarn-tool-{:08x}{:08x}", random(), random());
  // CREATE_NEW fails when the name is taken; opening an existing file here would delete it on
  // close.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw ToolError("cannot make a temporary file");
  handle_ = reinterpret_cast<intptr_t>(file);
  // Comes after the creation, so that Wine finds an existing file to translate.
  system_name_ = SystemPath(path);
}

TemporaryFile::~TemporaryFile() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

void TemporaryFile::Write(const std::string& content) {
  const auto file = reinterpret_cast<HANDLE>(handle_);
  DWORD written = 0;
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0 || !SetEndOfFile(file) ||
      !WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) ||
      written != content.size()) {
    throw ToolError("cannot write a temporary file");
  }
}

// What a program of the Linux system wrote by the file's name.
std::string TemporaryFile::Read() const {
  const auto file = reinterpret_cast<HANDLE>(handle_);
  std::string content;
  char buffer[4096];
  DWORD size = 0;
  // Reads and writes through this handle share one position, so without the rewind a Read() after
  // Write() would start at the end.
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  while (ReadFile(file, buffer, sizeof buffer, &size, nullptr) && size != 0) {
    content.append(buffer, size);
  }
  return content;
}

}  // namespace standin

int wmain(int count, wchar_t** values) {
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(sarn::ToUtf8(values[i]));
  return standin::RunToolMain(arguments);
}
