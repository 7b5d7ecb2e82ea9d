#pragma once

#include <filesystem>

namespace sarn::test {

// A new empty folder, removed with all it holds when the object goes.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  ~TempFolder();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A TempFolder that is the current folder, and so the Linux host's base folder, while it lives.
class TempWorkingFolder : public TempFolder {
 public:
  TempWorkingFolder() { std::filesystem::current_path(path()); }
  ~TempWorkingFolder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_ = std::filesystem::current_path();
};

}  // namespace sarn::test
