#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "launcher/system/folder_lock.h"
#include "support/system_message.h"

namespace loader {
namespace {

class PosixFolderLock final : public FolderLock {
 public:
  explicit PosixFolderLock(int file) : file_(file) {}
  ~PosixFolderLock() override { close(file_); }

 private:
  int file_;
};

}  // namespace

// The file stays: one removed while another process waits to open it would let two hold a lock.
std::unique_ptr<FolderLock> FolderLock::Take(const std::filesystem::path& lock_file,
                                             std::string& reason) {
  const int file = open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (file < 0) {
    reason = sarn::SystemMessage(errno);
    return nullptr;
  }
  if (flock(file, LOCK_EX | LOCK_NB) == 0) return std::make_unique<PosixFolderLock>(file);
  const int error = errno;
  close(file);
  if (error != EWOULDBLOCK) reason = sarn::SystemMessage(error);
  return nullptr;
}

}  // namespace loader
