#include <windows.h>

#include "support/files.h"
#include "support/text.h"

namespace sarn {

File OpenFile(const std::filesystem::path& path, const char* mode) {
  return File(_wfopen(path.c_str(), ToWide(mode).c_str()));
}

std::error_code MoveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
  return {static_cast<int>(GetLastError()), std::system_category()};
}

std::filesystem::path ExecutableDir() {
  constexpr DWORD kLongestPath = 32768;
  std::wstring path(kLongestPath, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), kLongestPath));
  return std::filesystem::path(path).parent_path();
}

}  // namespace sarn
