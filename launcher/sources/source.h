#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/sources/blob.h"

namespace loader {

// One file of a source.
struct Entry {
  // UTF-8, with "/" between components. It is whatever the source says: not safe as a destination.
  std::string path;
  uint64_t size = 0;
  // In a disc image, where the bytes start; in a package, the index of the file's record.
  uint64_t offset = 0;
  // Packages only.
  uint32_t first_block = 0;
  uint32_t block_count = 0;
  bool contiguous = true;
};

// The most that a source's list of entries may take in memory, paths included: room for several
// hundred thousand names. Tables that repeat themselves or name each other over and over list more
// than fits into memory, so a larger listing is damage.
constexpr uint64_t kMaxListingBytes = 64 << 20;

// A read-only set of files (a disc image, a folder or a package), listed once when it is opened.
// One thread at a time. `error` is written only on failure.
class Source {
 public:
  virtual ~Source() = default;

  // Streams one of this source's entries. When the sink refuses, `error` stays the sink's to set.
  virtual bool Extract(const Entry& entry, const Sink& sink, std::string& error) = 0;
  // Random access to one of this source's entries. The source must outlive the blob.
  virtual std::unique_ptr<Blob> OpenBlob(const Entry& entry, std::string& error) = 0;
  // Names the source in messages.
  virtual std::string Name() const = 0;

  const std::vector<Entry>& entries() const { return entries_; }
  // The first entry with this path, ignoring the case of ASCII letters; null when there is none.
  const Entry* Find(std::string_view path) const;

 protected:
  explicit Source(std::vector<Entry> entries) : entries_(std::move(entries)) {}

 private:
  std::vector<Entry> entries_;
};

// Opens a folder as an extracted disc and anything else as a disc image. Entries are sorted by
// path, bytewise. Null on failure.
std::unique_ptr<Source> OpenSource(const std::filesystem::path& path, std::string& error);

}  // namespace loader
