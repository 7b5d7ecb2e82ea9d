/*
 * Lists a folder into ZipEntry records, then has Archive store each one and note its offset, size
 * and CRC in that same record. Finish turns the completed records into the central directory, so
 * it must come after AddMember has succeeded for all of them. The archive grows under a ".part"
 * name and is moved to its real one once it is closed.
 */
#include "launcher/phone/zip_writer.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <vector>

#include "launcher/phone/crc32.h"
#include "launcher/run/file_utilities.h"
#include "launcher/system/file.h"
#include "support/files.h"

namespace loader {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kEndRecordSignature = 0x06054B50;
constexpr uint16_t kVersionNeeded = 20;
// A high byte of 3 means Unix, which tells readers to take the upper half of the attributes as a
// mode.
constexpr uint16_t kMadeOnUnix = 0x0300 | kVersionNeeded;
// Fixed so that file times cannot change the archive's bytes: 46 years after 1980 in the top seven
// bits, then month 1 and day 1, which is 46 * 512 + 32 + 1.
constexpr uint16_t kFixedDate = 0x5C21;  // 1 January 2026.
// 4 bytes of signature and the 26 of PutDescription: 5 * 2 + 3 * 4 + 2 * 2. AddMember leaves a gap
// of this size plus the name, so a field added there must be counted here.
constexpr uint64_t kLocalHeaderBytes = 30;

// All ones would announce ZIP64.
constexpr uint64_t kLargestSizeOrOffset = 0xFFFFFFFE;
constexpr size_t kLargestCount = 0xFFFF;

// The Unix mode in the upper half, the MS-DOS attributes in the lower.
enum class Attributes : uint32_t {
  kFolder = 040755u << 16 | 0x10,
  kFile = 0100644u << 16,
  kExecutable = 0100755u << 16,
};

struct ZipEntry {
  std::string name;
  fs::path path;
  Attributes attributes;
  uint64_t size = 0;
  uint64_t offset = 0;  // Of the local header.
  uint32_t crc = 0;
};

bool IsFinderLitter(const fs::path& file_name) {
  return file_name == ".DS_Store" || file_name.native().starts_with(fs::path("._").native());
}

bool IsExecutable(const fs::path& file) {
  return file.filename() == "sarn" || file.extension() == ".dylib";
}

std::optional<std::vector<ZipEntry>> ListMembers(const fs::path& folder, const std::string& prefix,
                                                 bool mark_executables) {
  std::vector<ZipEntry> entries;
  if (!prefix.empty()) entries.push_back({prefix, folder, Attributes::kFolder});
  std::error_code failure;
  for (fs::recursive_directory_iterator item(folder, failure), end; !failure && item != end;
       item.increment(failure)) {
    const fs::path& path = item->path();
    if (IsFinderLitter(path.filename())) continue;
    // A name that cannot be converted fails the listing, since skipping it would drop a file
    // unnoticed.
    const std::optional<std::string> name =
        NarrowName(path.lexically_relative(folder).generic_string<fs::path::value_type>());
    if (!name) return std::nullopt;
    // Kept apart from `failure`, so that a link to nothing is passed over and does not end the
    // walk.
    std::error_code broken_link;
    if (item->is_directory(broken_link)) {
      entries.push_back({prefix + *name + '/', path, Attributes::kFolder});
    } else if (item->is_regular_file(broken_link)) {
      const bool executable = mark_executables && IsExecutable(path);
      entries.push_back(
          {prefix + *name, path, executable ? Attributes::kExecutable : Attributes::kFile});
    }
  }
  if (failure) return std::nullopt;
  // The order in which a folder is listed is unspecified; sorting fixes it and puts "lib/" before
  // "lib/a".
  std::ranges::sort(entries, {}, &ZipEntry::name);
  return entries;
}

class Archive {
 public:
  explicit Archive(const fs::path& path) : stream_(path, std::ios::binary | std::ios::trunc) {}

  // The data goes first and the header into the gap before it, so that a file is read only once
  // and its CRC is that of the very bytes stored.
  bool AddMember(ZipEntry& entry) {
    entry.offset = end_;
    const uint64_t data_offset = entry.offset + kLocalHeaderBytes + entry.name.size();
    stream_.seekp(static_cast<std::streamoff>(data_offset));
    if (entry.attributes != Attributes::kFolder && !CopyData(entry, data_offset)) return false;
    end_ = data_offset + entry.size;

    stream_.seekp(static_cast<std::streamoff>(entry.offset));
    Put<uint32_t>(kLocalHeaderSignature);
    PutDescription(entry);
    stream_ << entry.name;
    return stream_.good();
  }

  bool Finish(const std::vector<ZipEntry>& entries) {
    // CopyData checks the limit for files; folder entries after the last file still move end_.
    if (end_ > kLargestSizeOrOffset || entries.size() > kLargestCount) return false;
    stream_.seekp(static_cast<std::streamoff>(end_));
    for (const ZipEntry& entry : entries) PutCentralHeader(entry);
    const uint64_t directory_bytes = static_cast<uint64_t>(stream_.tellp()) - end_;
    Put<uint32_t>(kEndRecordSignature);
    Put<uint16_t>(0, 0, entries.size(), entries.size());  // On the only disk, and in all.
    Put<uint32_t>(directory_bytes, end_);
    Put<uint16_t>(0);  // No comment.
    // Closing flushes what is still buffered, so a full disk can show up here and must be seen
    // before the result is given.
    stream_.close();
    return stream_.good();
  }

 private:
  template <typename Field, typename... Values>
  void Put(Values... values) {
    // The array holds the fields without padding in the machine's byte order, which has to be
    // little-endian, as ZIP is.
    const Field fields[] = {static_cast<Field>(values)...};
    stream_.write(reinterpret_cast<const char*>(fields), sizeof fields);
  }

  void PutDescription(const ZipEntry& entry) {
    Put<uint16_t>(kVersionNeeded, 0, 0, 0, kFixedDate);  // No flags, stored, at midnight.
    Put<uint32_t>(entry.crc, entry.size, entry.size);
    Put<uint16_t>(entry.name.size(), 0);  // No extra field.
  }

  void PutCentralHeader(const ZipEntry& entry) {
    Put<uint32_t>(kCentralHeaderSignature);
    Put<uint16_t>(kMadeOnUnix);
    PutDescription(entry);
    Put<uint16_t>(0, 0, 0);  // No comment, the only disk, no internal attributes.
    Put<uint32_t>(entry.attributes, entry.offset);
    stream_ << entry.name;
  }

  bool CopyData(ZipEntry& entry, uint64_t data_offset) {
    std::string ignored;
    const std::unique_ptr<InputFile> file = InputFile::Open(entry.path, ignored);
    // Where the data ends, not only its size: the central directory must begin within reach.
    if (!file || data_offset + file->Size() > kLargestSizeOrOffset) return false;
    // entry.size is the read position as well as the running total, so it has to start at 0; the
    // CRC is carried from piece to piece. Ending short of Size() counts as a failure.
    while (const size_t count = file->ReadSome(entry.size, buffer_)) {
      entry.crc = Crc32(entry.crc, {buffer_.data(), count});
      entry.size += count;
      stream_.write(reinterpret_cast<const char*>(buffer_.data()),
                    static_cast<std::streamsize>(count));
    }
    return entry.size == file->Size();
  }

  std::ofstream stream_;
  uint64_t end_ = 0;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(1 << 20);
};

bool WriteArchive(const fs::path& path, std::vector<ZipEntry>& entries) {
  Archive archive(path);
  return std::ranges::all_of(entries, [&](ZipEntry& entry) { return archive.AddMember(entry); }) &&
         archive.Finish(entries);
}

}  // namespace

bool ZipFolder(const fs::path& folder, const std::string& name_prefix, const fs::path& out_path,
               bool mark_executables) {
  std::optional<std::vector<ZipEntry>> entries = ListMembers(folder, name_prefix, mark_executables);
  const fs::path part = WithSuffix(out_path, ".part");
  // A failed listing stops here before the ".part" file is touched. A true result from
  // MoveIntoPlace means an error.
  return entries && WriteArchive(part, *entries) && !sarn::MoveIntoPlace(part, out_path);
}

}  // namespace loader
