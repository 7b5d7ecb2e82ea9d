#include "launcher/run/file_utilities.h"

#include <fmt/format.h>

#include <thread>
#include <tuple>

#include "launcher/sources/blob.h"
#include "launcher/system/sha256.h"

namespace loader {
namespace {

namespace fs = std::filesystem;

constexpr size_t kHashPieceBytes = size_t{4} << 20;
constexpr double kGigabyte = 1 << 30;
constexpr std::chrono::milliseconds kRemovalRetryInterval{50};

// Windows replaces and deletes no read-only file. A link stays as it is: through it, this would
// change what it points to.
void MakeWritable(const fs::path& path) {
  std::error_code ignored;
  if (fs::is_symlink(fs::symlink_status(path, ignored))) return;
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ignored);
}

std::optional<RemovalFailure> RemoveTree(const fs::path& path) {
  std::error_code failure;
  const fs::file_status status = fs::symlink_status(path, failure);
  if (status.type() == fs::file_type::not_found) return std::nullopt;
  if (failure) return RemovalFailure{path, failure};
  MakeWritable(path);
  if (!fs::is_directory(status)) {
    if (fs::remove(path, failure) || !failure) return std::nullopt;
    return RemovalFailure{path, failure};
  }
  std::vector<fs::path> items;
  for (fs::directory_iterator item(path, failure), end; !failure && item != end;
       item.increment(failure)) {
    items.push_back(item->path());
  }
  if (failure) return RemovalFailure{path, failure};
  for (const fs::path& item : items) {
    if (std::optional<RemovalFailure> stuck = RemoveTree(item)) return stuck;
  }
  // A folder that a program works in, or a mount point, may stay: holding no file, it does no harm.
  std::error_code ignored;
  fs::remove(path, ignored);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> Sha256File(const fs::path& path) {
  std::string ignored;
  const std::unique_ptr<Blob> file = OpenFileBlob(path, ignored);
  if (!file) return std::nullopt;
  Sha256 hash;
  const Sink feed = [&](std::span<const uint8_t> piece) {
    hash.Update(piece);
    return true;
  };
  if (ExtractRange(*file, 0, file->Size(), feed, kHashPieceBytes) != ExtractResult::kDone) {
    return std::nullopt;
  }
  return hash.HexDigest();
}

std::string FormatGigabytes(uint64_t bytes) {
  return fmt::format("{:.1f} GB", static_cast<double>(bytes) / kGigabyte);
}

bool HasSize(const fs::path& file, uint64_t size) {
  std::error_code failure;
  return fs::file_size(file, failure) == size && !failure;
}

std::vector<fs::path> ListFolder(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code failure;
  for (fs::directory_iterator item(folder, failure), end; !failure && item != end;
       item.increment(failure)) {
    entries.push_back(item->path());
  }
  return entries;
}

void RemoveAll(const fs::path& path) { std::ignore = RemoveTree(path); }

std::optional<RemovalFailure> RemoveFolder(const fs::path& folder,
                                           std::chrono::milliseconds patience) {
  const auto give_up = std::chrono::steady_clock::now() + patience;
  while (true) {
    std::optional<RemovalFailure> stuck = RemoveTree(folder);
    if (!stuck || std::chrono::steady_clock::now() >= give_up) return stuck;
    std::this_thread::sleep_for(kRemovalRetryInterval);
  }
}

std::error_code CopyOver(const fs::path& from, const fs::path& to) {
  // MinGW's copy_file takes any existing destination for the source itself and refuses it.
  std::error_code failure;
  MakeWritable(to);
  fs::remove(to, failure);
  if (failure) return failure;
  // The copy takes the source's mode: a release unpacked from a read-only share would leave a copy
  // that the next build could neither replace nor remove.
  if (fs::copy_file(from, to, failure)) MakeWritable(to);
  return failure;
}

std::error_code CopyFolder(const fs::path& from, const fs::path& to) {
  std::error_code failure;
  fs::create_directories(to, failure);
  if (failure) return failure;
  for (fs::directory_iterator item(from, failure), end; !failure && item != end;
       item.increment(failure)) {
    const auto copy = item->is_directory(failure) ? CopyFolder : CopyOver;
    failure = copy(item->path(), to / item->path().filename());
    if (failure) break;
  }
  return failure;
}

fs::path WithSuffix(fs::path path, const char* suffix) { return path += suffix; }

}  // namespace loader
