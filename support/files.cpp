#include "support/files.h"

#include <cerrno>

#include "support/bytes.h"

namespace sarn {
namespace {

// Reads until the end, since files such as those under /proc report no size. A file that yields
// fewer bytes than its size is taken as unreadable: it is likely being rewritten.
template <typename Buffer>
std::optional<Buffer> ReadAll(const std::filesystem::path& path) {
  const File file = OpenFile(path, "rb");
  if (!file) return std::nullopt;
  std::error_code no_size;
  const uintmax_t expected = std::filesystem::file_size(path, no_size);
  Buffer buffer(no_size ? 1 : expected + 1, 0);
  size_t used = 0;
  while ((used += std::fread(&buffer[used], 1, buffer.size() - used, file.get())) ==
         buffer.size()) {
    buffer.resize(2 * used);
  }
  if (std::ferror(file.get()) || (!no_size && used < expected)) return std::nullopt;
  buffer.resize(used);
  return buffer;
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& path) {
  return ReadAll<std::vector<uint8_t>>(path);
}

std::optional<std::string> ReadFileText(const std::filesystem::path& path) {
  return ReadAll<std::string>(path);
}

bool WriteFileBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::error_code ignored;
  return WriteFileBytes(path, bytes, ignored);
}

// Each step is checked on its own: a C library may report a failed flush only from fflush, and not
// from the fclose that follows, as Wine's does.
bool WriteFileBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                    std::error_code& error) {
  const auto failed = [&error] {
    error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    return false;
  };
  error.clear();
  CreateFolders(path.parent_path());
  errno = 0;
  File file = OpenFile(path, "wb");
  if (!file) return failed();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    return failed();
  }
  if (std::fflush(file.get()) != 0) return failed();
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
  temporary += suffix;
  if (WriteFileBytes(temporary, bytes, error)) {
    error = MoveIntoPlace(temporary, path);
    if (!error) return true;
  }
  RemoveFile(temporary);
  return false;
}

bool WriteThenRename(const std::filesystem::path& path, std::string_view text,
                     std::string_view suffix) {
  return WriteThenRename(path, AsBytes(text), suffix);
}

bool CreateFolders(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return std::filesystem::is_directory(folder, ignored);
}

bool FileExists(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

bool RemoveFile(const std::filesystem::path& path) {
  std::error_code ignored;
  return !std::filesystem::is_directory(path, ignored) && std::filesystem::remove(path, ignored);
}

}  // namespace sarn
