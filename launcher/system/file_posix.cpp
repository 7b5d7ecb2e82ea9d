/*
 * Implements the positioned input file and the sequential output file with plain POSIX calls. One
 * class serves both interfaces: Open and Create differ only in their flags and in how they report
 * failure, and the PosixFile they return closes the descriptor.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "launcher/system/file.h"

namespace loader {
namespace {

// Owns the descriptor, so copying is disabled: a second owner would close it twice.
class PosixFile final : public InputFile, public OutputFile {
 public:
  explicit PosixFile(int descriptor) : descriptor_(descriptor) {
    struct stat status{};
    // If the status cannot be had, the size stays 0.
    if (fstat(descriptor, &status) == 0) size_ = static_cast<uint64_t>(status.st_size);
    posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;
  ~PosixFile() override { close(descriptor_); }

  uint64_t Size() const override { return size_; }

  size_t ReadSome(uint64_t offset, std::span<uint8_t> buffer) override {
    // pread takes the offset with the call and leaves the descriptor's own position alone, so
    // reads do not depend on each other.
    return Count(pread(descriptor_, buffer.data(), buffer.size(), static_cast<off_t>(offset)));
  }

  size_t WriteSome(std::span<const uint8_t> bytes) override {
    return Count(write(descriptor_, bytes.data(), bytes.size()));
  }

 private:
  // The calls return -1 on failure, which would become a huge count if converted directly to
  // size_t.
  static size_t Count(ssize_t result) { return static_cast<size_t>(std::max<ssize_t>(result, 0)); }

  int descriptor_;
  uint64_t size_ = 0;
};

}  // namespace

std::unique_ptr<InputFile> InputFile::Open(const std::filesystem::path& path, std::string& reason) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    // errno is read before any other call can overwrite it.
    reason = std::generic_category().message(errno);
    return nullptr;
  }
  return std::make_unique<PosixFile>(descriptor);
}

std::unique_ptr<OutputFile> OutputFile::Create(const std::filesystem::path& path) {
  // The mode is narrowed by the process's umask. O_CLOEXEC keeps the descriptor from programs that
  // the process executes.
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) return nullptr;
  return std::make_unique<PosixFile>(descriptor);
}

// Paths are already narrow strings here, so nothing is converted and there is always a result.
std::optional<std::string> NarrowName(const std::string& name) { return name; }

}  // namespace loader
