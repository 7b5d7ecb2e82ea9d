#include <windows.h>

#include "launcher/system/folder_lock.h"
#include "support/system_message.h"

namespace loader {
namespace {

class WindowsFolderLock final : public FolderLock {
 public:
  explicit WindowsFolderLock(HANDLE handle) : handle_(handle) {}
  ~WindowsFolderLock() override { CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

}  // namespace

// Shared with no one, and gone with the last handle, so the folder is left as it was.
std::unique_ptr<FolderLock> FolderLock::Take(const std::filesystem::path& lock_file,
                                             std::string& reason) {
  const HANDLE handle =
      CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle != INVALID_HANDLE_VALUE) return std::make_unique<WindowsFolderLock>(handle);
  const DWORD error = GetLastError();
  if (error != ERROR_SHARING_VIOLATION) reason = sarn::SystemMessage(error);
  return nullptr;
}

}  // namespace loader
