#include "support/files.h"

namespace sarn {

File OpenFile(const std::filesystem::path& path, const char* mode) {
  const std::string close_on_exec = std::string(mode) + 'e';
  return File(std::fopen(path.c_str(), close_on_exec.c_str()));
}

std::error_code MoveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  std::filesystem::rename(from, to, error);
  return error;
}

std::filesystem::path ExecutableDir() {
  std::error_code ignored;
  return std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
}

}  // namespace sarn
