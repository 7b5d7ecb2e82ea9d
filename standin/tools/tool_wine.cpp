#include <windows.h>

#include <memory>

#include "standin/tools/tool.h"
#include "support/text.h"

namespace standin {
namespace {

// Wine hands a Linux child neither our standard handles nor our current folder, and does not end it
// with us. Arguments: the folder, the output file, the command.
constexpr char kLaunchScript[] =
    R"(cd "$1" && exec >>"$2" 2>&1 </dev/null && shift 2 && exec setpriv --pdeathsig KILL "$@")";

template <typename Function>
Function* WineFunction(const wchar_t* library, const char* name) {
  const FARPROC address = GetProcAddress(GetModuleHandleW(library), name);
  if (!address) throw ToolError("this stand-in runs only under Wine");
  return reinterpret_cast<Function*>(reinterpret_cast<void*>(address));
}

void CopyToStandardOutput(HANDLE file) {
  char buffer[4096];
  DWORD size = 0;
  while (ReadFile(file, buffer, sizeof buffer, &size, nullptr) && size != 0) {
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), buffer, size, &size, nullptr);
  }
}

}  // namespace

// Wine translates only what exists, and at most one more name.
std::string SystemPath(const std::filesystem::path& path) {
  static const auto unix_name =
      WineFunction<char*(const wchar_t*)>(L"kernel32.dll", "wine_get_unix_file_name");
  char* name = unix_name(path.c_str());
  if (!name) {
    if (!path.has_relative_path()) throw ToolError("no such drive: " + sarn::PathToUtf8(path));
    return SystemPath(path.parent_path()) + '/' + sarn::PathToUtf8(path.filename());
  }
  const std::string result = name;
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

int RunSystemTool(const std::vector<std::string>& arguments) {
  // Deleted on close, so that it also goes when we are ended from outside.
  const TemporaryFile output;
  const HANDLE handle = CreateFileW(output.path().c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw ToolError("cannot make a temporary file");
  const std::unique_ptr<void, decltype(&CloseHandle)> file(handle, CloseHandle);

  const std::string folder = SystemPath(std::filesystem::current_path());
  const std::string output_name = SystemPath(output.path());
  std::vector<const char*> command = {"/bin/sh", "-c",           kLaunchScript,
                                      "sh",      folder.c_str(), output_name.c_str()};
  for (const std::string& argument : arguments) command.push_back(argument.c_str());
  command.push_back(nullptr);

  const auto spawn =
      WineFunction<LONG WINAPI(const char* const*, int)>(L"ntdll.dll", "__wine_unix_spawnvp");
  const int exit_code = spawn(command.data(), TRUE);
  CopyToStandardOutput(handle);
  return exit_code;
}

}  // namespace standin

int wmain(int count, wchar_t** values) {
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(sarn::ToUtf8(values[i]));
  return standin::RunToolMain(arguments);
}
