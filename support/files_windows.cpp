/*
 * Does the file operations through the wide-character Windows API, which takes native paths as
 * they are.
 */
#include <windows.h>

#include "support/files.h"
#include "support/text.h"

namespace sarn {

File OpenFile(const std::filesystem::path& path, const char* mode) {
  return File(_wfopen(path.c_str(), ToWide(mode).c_str()));
}

std::error_code MoveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Without the flag the move would fail whenever the target exists.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
  return {static_cast<int>(GetLastError()), std::system_category()};
}

// The C++ library knows no links here, but the system tells where an open file really is.
std::filesystem::path FollowLinks(const std::filesystem::path& path) {
  constexpr DWORD kLongestPath = 32768;
  // Asking for no access and sharing everything lets a file be looked up while others use it; the
  // backup flag is what allows opening a folder.
  const HANDLE file =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;
  std::wstring name(kLongestPath, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(file, name.data(), kLongestPath,
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(file);
  constexpr std::wstring_view kLongPrefix = L"\\\\?\\", kNetworkPrefix = L"\\\\?\\UNC\\";
  // The call returns 0 on failure and the size it needs when the buffer is too small, so both ends
  // are checked before the name is cut to length.
  if (length == 0 || length >= kLongestPath || !name.starts_with(kLongPrefix)) return path;
  name.resize(length);
  // Tested first because this prefix begins with the other: \\?\UNC\server\share becomes
  // \\server\share, while \\?\C:\x becomes C:\x.
  if (name.starts_with(kNetworkPrefix)) return L"\\\\" + name.substr(kNetworkPrefix.size());
  return name.substr(kLongPrefix.size());
}

std::filesystem::path ExecutableDir() {
  constexpr DWORD kLongestPath = 32768;
  std::wstring path(kLongestPath, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), kLongestPath));
  return std::filesystem::path(path).parent_path();
}

}  // namespace sarn
