/*
 * Looks for the volume at a few known offsets, then walks its directory tables from the root into
 * a flat, sorted list of files. Nesting depth, table bytes, listing size and the place of each
 * file are checked on the way, and a breach of these limits fails the whole mount. Entries carry
 * offsets from the start of the image, so that reading a file later needs neither the tables nor
 * the volume's base.
 */
#include "launcher/sources/disc_image.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>

#include "support/bytes.h"
#include "support/text.h"

namespace loader {
namespace {

constexpr uint64_t kSectorBytes = 2048;
// Counted from the volume's base: 65536 bytes in. The magic stands first, and the root directory's
// extent follows directly behind its 20 characters.
constexpr uint64_t kDescriptorOffset = 32 * kSectorBytes;
constexpr std::string_view kMagic = "MICROSOFT*XBOX*MEDIA";
// A bare game partition, then whole-disc dumps of the three disc generations.
constexpr std::array<uint64_t, 4> kVolumeBases = {0, 0x2080000, 0xFD90000, 0x18300000};
constexpr int kMaxDepth = 32;
constexpr uint32_t kMaxTableBytes = 64 << 20;

// Where a file or a directory table lies in the volume.
struct Extent {
  static constexpr size_t kBytes = 8;
  static Extent Decode(const uint8_t* bytes) {
    return {sarn::LoadLittle<uint32_t>(bytes), sarn::LoadLittle<uint32_t>(bytes + 4)};
  }

  uint32_t sector;
  uint32_t size;
};

// The fixed part of a directory entry, which its name follows.
class TreeNode {
 public:
  // Two 16-bit links at 0 and 2, the extent at 4, the attributes at 12 and the name's length at
  // 13.
  static constexpr size_t kBytes = 14;
  // Keeps a pointer into the table and checks no bounds. The caller must make sure that the 14
  // bytes, and the name before Name() is called, lie inside the table.
  explicit TreeNode(const uint8_t* bytes) : bytes_(bytes) {}

  // Table offsets of the children; 0 for none.
  std::array<size_t, 2> Children() const { return {Link(0) * kLinkUnit, Link(2) * kLinkUnit}; }
  bool IsFiller() const { return Link(0) == kFillerLink && Link(2) == kFillerLink; }
  Extent Content() const { return Extent::Decode(bytes_ + 4); }
  bool IsDirectory() const { return bytes_[12] & kDirectoryAttribute; }
  size_t NameLength() const { return bytes_[13]; }
  std::string Name() const { return {bytes_ + kBytes, bytes_ + kBytes + NameLength()}; }

 private:
  // Links count in units of four bytes: a link of 6 leads to byte 24 of the table.
  static constexpr size_t kLinkUnit = 4;
  static constexpr uint16_t kFillerLink = 0xFFFF;
  static constexpr uint8_t kDirectoryAttribute = 0x10;

  uint16_t Link(size_t offset) const { return sarn::LoadLittle<uint16_t>(bytes_ + offset); }

  const uint8_t* bytes_;
};

// Collects the files of a volume's directory tree.
class DirectoryWalk {
 public:
  DirectoryWalk(Blob& image, uint64_t volume_base)
      : image_(image), volume_base_(volume_base), table_budget_(image.Size()) {}

  // Recurses through WalkTable and Visit, one level for each nested directory. `prefix` is empty
  // for the root and otherwise ends in "/".
  bool ReadXdvdfsDirectory(Extent extent, const std::string& prefix, int depth) {
    // An empty directory has no table to read, so its sector is not looked at.
    if (extent.size == 0) return true;
    // These checks come before the allocation, since the size is whatever the image states. The
    // root has depth 0, so 32 levels may lie below it.
    if (depth > kMaxDepth || extent.size > kMaxTableBytes || !Spend(extent.size)) return false;
    std::vector<uint8_t> table(extent.size);
    return image_.Read(OffsetOf(extent), table) && WalkTable(table, prefix, depth);
  }

  std::vector<Entry> TakeSorted() {
    std::ranges::sort(entries_, {}, &Entry::path);
    // Empties the walk, so this is the last call on it.
    return std::move(entries_);
  }

 private:
  // The 64-bit sector size widens the product: sector 0x200000 already lies 4 GiB in.
  uint64_t OffsetOf(Extent extent) const { return volume_base_ + extent.sector * kSectorBytes; }

  // Sound tables never share sectors, so together they fit into the image. Tables that refer to
  // each other would otherwise be walked an exponential number of times.
  bool Spend(uint64_t table_bytes) {
    // Even a table of 14 bytes costs a full sector, so that a great many tiny tables use up the
    // budget too.
    const uint64_t cost = std::max(table_bytes, kSectorBytes);
    if (cost > table_budget_) return false;
    table_budget_ -= cost;
    return true;
  }

  bool WalkTable(std::span<const uint8_t> table, const std::string& prefix, int depth) {
    // The entries of one table form a binary tree. A list of pending offsets replaces recursion
    // here, so a tree that is one long chain does not deepen the call stack.
    std::vector<size_t> pending = {0};
    std::unordered_set<size_t> visited;
    while (!pending.empty()) {
      const size_t offset = pending.back();
      pending.pop_back();
      // An offset that lies outside the table or was visited before is passed over without failing
      // the table. This also ends links that run in a circle.
      if (offset + TreeNode::kBytes > table.size() || !visited.insert(offset).second) continue;
      const TreeNode node(&table[offset]);
      if (node.IsFiller()) continue;
      // A name that runs past the table does fail the walk, unlike a stray link.
      if (offset + TreeNode::kBytes + node.NameLength() > table.size()) return false;
      if (!Visit(node, prefix + node.Name(), depth)) return false;
      for (const size_t child : node.Children()) {
        if (child != 0) pending.push_back(child);
      }
    }
    return true;
  }

  bool Visit(const TreeNode& node, std::string path, int depth) {
    // Directories are charged as well, although only files are stored.
    listing_bytes_ += sizeof(Entry) + path.size();
    if (listing_bytes_ > kMaxListingBytes) return false;
    const Extent content = node.Content();
    if (node.IsDirectory()) return ReadXdvdfsDirectory(content, path + "/", depth + 1);
    // A file may end exactly where the image ends. The sum cannot overflow, as sector and size
    // have 32 bits each.
    if (OffsetOf(content) + content.size > image_.Size()) return false;
    entries_.push_back(
        {.path = std::move(path), .size = content.size, .offset = OffsetOf(content)});
    return true;
  }

  Blob& image_;
  uint64_t volume_base_;
  uint64_t table_budget_;
  uint64_t listing_bytes_ = 0;
  std::vector<Entry> entries_;
};

// Owns the image that its entries' offsets refer to. Blobs from OpenBlob are slices of that image.
class DiscImage final : public Source {
 public:
  DiscImage(std::unique_ptr<Blob> image, std::string name, std::vector<Entry> entries)
      : Source(std::move(entries)), image_(std::move(image)), name_(std::move(name)) {}

  bool Extract(const Entry& entry, const Sink& sink, std::string& error) override {
    const ExtractResult result = ExtractRange(*image_, entry.offset, entry.size, sink);
    if (result == ExtractResult::kReadFailed) {
      error = "Read error in " + sarn::Printable(name_) + " (" + sarn::Printable(entry.path) + ")";
    }
    return result == ExtractResult::kDone;
  }

  std::unique_ptr<Blob> OpenBlob(const Entry& entry, std::string&) override {
    return OpenSliceBlob(*image_, entry.offset, entry.size);
  }

  std::string Name() const override { return name_; }

 private:
  std::unique_ptr<Blob> image_;
  std::string name_;
};

std::optional<uint64_t> FindVolume(Blob& image) {
  for (const uint64_t base : kVolumeBases) {
    std::array<uint8_t, kMagic.size()> magic{};
    // Asks for the whole descriptor sector, so that the root extent behind the magic lies inside
    // the image too. At base 0 that takes 67584 bytes.
    if (image.Size() >= base + kDescriptorOffset + kSectorBytes &&
        image.Read(base + kDescriptorOffset, magic) && std::ranges::equal(magic, kMagic)) {
      return base;
    }
  }
  return std::nullopt;
}

}  // namespace

std::unique_ptr<Source> MountDiscImage(std::unique_ptr<Blob> image, const std::string& name,
                                       std::string& error) {
  const std::optional<uint64_t> base = FindVolume(*image);
  if (!base) {
    error = sarn::Printable(name) + " is not an Xbox 360 disc image (no XDVDFS volume found).";
    return nullptr;
  }
  std::array<uint8_t, Extent::kBytes> root{};
  if (!image->Read(*base + kDescriptorOffset + kMagic.size(), root)) {
    error = "Could not read " + sarn::Printable(name);
    return nullptr;
  }
  DirectoryWalk walk(*image, *base);
  if (!walk.ReadXdvdfsDirectory(Extent::Decode(root.data()), "", 0)) {
    error = sarn::Printable(name) + ": the disc's directory tables are damaged.";
    return nullptr;
  }
  // Moving the pointer leaves the blob itself where it is, so the walk's reference to it stays
  // valid.
  return std::make_unique<DiscImage>(std::move(image), name, walk.TakeSorted());
}

}  // namespace loader
