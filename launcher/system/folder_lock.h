#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace loader {

// Keeps a second launcher from working in the same folder at the same time. Held through a lock
// file, which the system lets go when this process ends, however it ends.
class FolderLock {
 public:
  // Null while another holds the lock, with `reason` left empty; null with the system's words in
  // `reason` when the lock file cannot be made.
  static std::unique_ptr<FolderLock> Take(const std::filesystem::path& lock_file,
                                          std::string& reason);
  virtual ~FolderLock() = default;
};

}  // namespace loader
