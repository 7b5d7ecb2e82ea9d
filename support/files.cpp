/*
 * Reads and writes whole files, reporting failure through an empty optional, false or an error
 * code. All readers end in ReadAll(); the bounded ones pass through ReadRegular() first, which
 * checks the kind of file before it is opened. All writers end in one WriteFileBytes() overload,
 * and WriteThenRename() points that at a temporary name before moving the result into place.
 */
#include "support/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "support/bytes.h"

namespace sarn {
namespace {

class RefusalCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "read refusal"; }
  std::string message(int value) const override {
    switch (static_cast<ReadRefusal>(value)) {
      case ReadRefusal::kNotARegularFile:
        return "not a regular file";
      case ReadRefusal::kOverItsLimit:
        return "larger than its limit";
    }
    return "refused";
  }
};

constexpr uint64_t kNoLimit = UINT64_MAX;

std::error_code LastError() {
  // Falls back to EIO when errno was not set, since a code of 0 would read as success.
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

// Reads until the end, since files such as those under /proc report no size. A file that yields
// fewer bytes than its size is taken as unreadable: it is likely being rewritten.
template <typename Buffer>
std::optional<Buffer> ReadAll(const std::filesystem::path& path, uint64_t max_bytes,
                              std::error_code& error) {
  // Keeps LastError() from reporting a value left by an earlier call.
  errno = 0;
  const File file = OpenFile(path, "rb");
  if (!file) {
    error = LastError();
    return std::nullopt;
  }
  std::error_code no_size;
  const uintmax_t expected = std::filesystem::file_size(path, no_size);
  if (!no_size && expected > max_bytes) {
    error = make_error_code(ReadRefusal::kOverItsLimit);
    return std::nullopt;
  }
  // The spare byte lets a file of the expected size end the loop in one pass: 100 bytes do not
  // fill a buffer of 101. An unknown size starts with one byte.
  Buffer buffer(no_size ? 1 : expected + 1, 0);
  size_t used = 0;
  // A full buffer means that more may follow; a short read means the end or an error, told apart
  // below.
  while ((used += std::fread(&buffer[used], 1, buffer.size() - used, file.get())) ==
         buffer.size()) {
    if (used > max_bytes) {
      error = make_error_code(ReadRefusal::kOverItsLimit);
      return std::nullopt;
    }
    // Doubles the buffer, but to at most one byte over the limit, which is enough to detect a
    // larger file. With a limit of 10 and an unknown size, the buffer grows 1, 3, 7, 11; filling
    // 11 is a refusal.
    buffer.resize(static_cast<size_t>(std::min<uint64_t>(2 * used, max_bytes) + 1));
  }
  if (std::ferror(file.get()) || (!no_size && used < expected)) {
    error = std::make_error_code(std::errc::io_error);
    return std::nullopt;
  }
  buffer.resize(used);
  error.clear();
  return buffer;
}

template <typename Buffer>
std::optional<Buffer> ReadRegular(const std::filesystem::path& path, uint64_t max_bytes,
                                  std::error_code& error) {
  // Follows symbolic links, so a link to a regular file is accepted.
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) return std::nullopt;
  if (!std::filesystem::is_regular_file(status)) {
    error = make_error_code(ReadRefusal::kNotARegularFile);
    return std::nullopt;
  }
  return ReadAll<Buffer>(path, max_bytes, error);
}

}  // namespace

std::error_code make_error_code(ReadRefusal refusal) {
  // Error codes compare categories by address, so there must be a single object that outlives
  // every code.
  static const RefusalCategory category;
  return {static_cast<int>(refusal), category};
}

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& path) {
  std::error_code ignored;
  return ReadAll<std::vector<uint8_t>>(path, kNoLimit, ignored);
}

std::optional<std::string> ReadFileText(const std::filesystem::path& path) {
  std::error_code ignored;
  return ReadAll<std::string>(path, kNoLimit, ignored);
}

std::optional<std::vector<uint8_t>> ReadRegularFile(const std::filesystem::path& path,
                                                    uint64_t max_bytes, std::error_code& error) {
  return ReadRegular<std::vector<uint8_t>>(path, max_bytes, error);
}

std::optional<std::string> ReadRegularFileText(const std::filesystem::path& path,
                                               uint64_t max_bytes, std::error_code& error) {
  return ReadRegular<std::string>(path, max_bytes, error);
}

bool WriteFileBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::error_code ignored;
  return WriteFileBytes(path, bytes, ignored);
}

// Each step is checked on its own: a C library may report a failed flush only from fflush, and not
// from the fclose that follows, as Wine's does.
bool WriteFileBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                    std::error_code& error) {
  // Runs before the File closes on return, so that closing cannot change errno first.
  const auto failed = [&error] {
    error = LastError();
    return false;
  };
  error.clear();
  // The result is not needed: if the folder is missing, opening the file fails and supplies the
  // error.
  CreateFolders(path.parent_path());
  errno = 0;
  File file = OpenFile(path, "wb");
  if (!file) return failed();
  // An empty span may have a null pointer, which is not passed to fwrite.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    return failed();
  }
  if (std::fflush(file.get()) != 0) return failed();
  // fclose ends the stream even when it fails, so ownership is released first to prevent a second
  // close.
  if (std::fclose(file.release()) != 0) return failed();
  return true;
}

bool WriteFileText(const std::filesystem::path& path, std::string_view text) {
  return WriteFileBytes(path, AsBytes(text));
}

bool WriteThenRename(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                     std::string_view suffix) {
  std::error_code ignored;
  return WriteThenRename(path, bytes, ignored, suffix);
}

bool WriteThenRename(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                     std::error_code& error, std::string_view suffix) {
  std::filesystem::path temporary = path;
  // The suffix keeps the temporary file in the target's folder, so the rename need not cross file
  // systems.
  temporary += suffix;
  if (WriteFileBytes(temporary, bytes, error)) {
    error = MoveIntoPlace(temporary, path);
    if (!error) return true;
  }
  // Reached after a failed write or move; the removal leaves the error of that step in place.
  RemoveFile(temporary);
  return false;
}

bool WriteThenRename(const std::filesystem::path& path, std::string_view text,
                     std::string_view suffix) {
  return WriteThenRename(path, AsBytes(text), suffix);
}

bool CreateFolders(const std::filesystem::path& folder) {
  std::error_code ignored;
  // Returns false also for a folder that already existed, hence the separate check below.
  std::filesystem::create_directories(folder, ignored);
  return std::filesystem::is_directory(folder, ignored);
}

bool FileExists(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

bool RemoveFile(const std::filesystem::path& path) {
  std::error_code ignored;
  // remove() would also delete an empty folder, so folders are excluded first.
  return !std::filesystem::is_directory(path, ignored) && std::filesystem::remove(path, ignored);
}

}  // namespace sarn
