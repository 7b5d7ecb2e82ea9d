/*
 * Opens, renames and resolves files through the C++ library and /proc, and reports trouble in the
 * return value.
 */
#include "support/files.h"

namespace sarn {

File OpenFile(const std::filesystem::path& path, const char* mode) {
  // The 'e' closes the file on exec, so "wb" becomes "wbe" and a program started meanwhile does
  // not inherit it.
  const std::string close_on_exec = std::string(mode) + 'e';
  return File(std::fopen(path.c_str(), close_on_exec.c_str()));
}

std::error_code MoveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  std::filesystem::rename(from, to, error);
  return error;
}

std::filesystem::path FollowLinks(const std::filesystem::path& path) {
  // As many as a POSIX system follows before it calls the chain a loop.
  constexpr int kMaxLinks = 40;
  std::filesystem::path followed = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(followed, error))) break;
    const std::filesystem::path target = std::filesystem::read_symlink(followed, error);
    if (error) break;
    // A relative target counts from the link's own folder: /a/b pointing to c gives /a/c.
    followed = target.is_absolute() ? target : followed.parent_path() / target;
  }
  return followed;
}

std::filesystem::path ExecutableDir() {
  std::error_code ignored;
  // If the link cannot be read, the result is an empty path.
  return std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
}

}  // namespace sarn
