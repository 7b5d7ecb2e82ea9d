#include <windows.h>
// After windows.h, which they do not include.
#include <objbase.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "entry.h"
#include "support/text.h"

namespace {

std::vector<std::string> Utf8Arguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(sarn::ToUtf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::string> arguments = Utf8Arguments();
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  bool com_entered = false;
  const int exit_code = sarn::RunHost(
      static_cast<int>(arguments.size()), argv.data(), quor::ui::GetWindowedAppCreator(),
      [&] { return com_entered = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); });
  if (com_entered) CoUninitialize();
  return exit_code;
}
