/*
 * Reads the files of an Xbox 360 STFS package and serves them as a Source. OpenStfs checks the
 * header, hands the package to a BlockStore, gathers the file table by following its chain of
 * blocks, and turns the table's records into entries. Those entries carry all that extraction
 * needs, so the table is dropped afterwards. Extract then streams a member to a sink, in long runs
 * if it is contiguous, otherwise block by block along the chain kept in the hash tables. Positions
 * of data blocks come from BlockStore, which accounts for the hash tables lying between them.
 */
#include "launcher/sources/stfs.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>

#include "support/bytes.h"
#include "support/text.h"

namespace loader {
namespace {

constexpr uint64_t kBlockBytes = 4096;
// The data blocks that one hash table of each level covers.
constexpr uint64_t kLevel0Blocks = 170;
// 170 * 170 = 28,900 data blocks; the next level covers 4,913,000.
constexpr uint64_t kLevel1Blocks = kLevel0Blocks * kLevel0Blocks;
constexpr uint64_t kLevel2Blocks = kLevel1Blocks * kLevel0Blocks;
constexpr size_t kHashEntryBytes = 24;
constexpr int kMaxPathNames = 64;

constexpr const char* kFileTableError = "Read error in the package's file table.";
constexpr const char* kHashTableError = "Read error in the package's hash tables.";
constexpr const char* kFileTableDamage = "The package's file table is damaged.";

// The lowest byte comes first: 0x12 0x34 0x56 gives 0x563412.
uint32_t LoadLittle24(const uint8_t* bytes) { return bytes[0] | bytes[1] << 8 | bytes[2] << 16; }

// Needs at least four bytes, since it copies them without looking at the length.
bool HasPackageMagic(std::span<const uint8_t> bytes) {
  const std::string magic(bytes.begin(), bytes.begin() + 4);
  return magic == "CON " || magic == "LIVE" || magic == "PIRS";
}

struct Header {
  static constexpr size_t kBytes = 0x971A;

  uint32_t Size() const { return sarn::LoadBig<uint32_t>(&bytes[0x340]); }
  // How many blocks each hash table takes up in the file: one if the bit is set, otherwise two.
  uint32_t HashSpacing() const { return sarn::Bit<0>(bytes[0x37B]) ? 1 : 2; }
  uint32_t FileTableBlocks() const { return sarn::LoadLittle<uint16_t>(&bytes[0x37C]); }
  uint32_t FirstFileTableBlock() const { return LoadLittle24(&bytes[0x37E]); }

  std::vector<uint8_t> bytes = std::vector<uint8_t>(kBytes);
};

// One line of the file table.
class Record {
 public:
  // A block of the table holds 4096 / 64 = 64 records.
  static constexpr size_t kBytes = 64;
  explicit Record(const uint8_t* bytes) : bytes_(bytes) {}

  // The name has no terminator; its length is the low six bits of the flag byte. That is 63 at
  // most, so the copy stays within the record.
  std::string Name() const { return {bytes_, bytes_ + sarn::Bits<0, 6>(Flags())}; }
  bool IsContiguous() const { return sarn::Bit<6>(Flags()); }
  bool IsDirectory() const { return sarn::Bit<7>(Flags()); }
  uint32_t BlockCount() const { return LoadLittle24(bytes_ + 0x29); }
  uint32_t FirstBlock() const { return LoadLittle24(bytes_ + 0x2F); }
  // The enclosing directory's record; negative at the package's root.
  int Parent() const { return static_cast<int16_t>(sarn::LoadBig<uint16_t>(bytes_ + 0x32)); }
  uint32_t FileSize() const { return sarn::LoadBig<uint32_t>(bytes_ + 0x34); }

 private:
  uint32_t Flags() const { return bytes_[0x28]; }

  // Not owned: a record is valid only while the table it points into stays alive and unmoved.
  const uint8_t* bytes_;
};

// The package's data blocks, between which its hash tables lie.
class BlockStore {
 public:
  // The first hash table lies at the header's size rounded up to a whole block, with block 0
  // behind it. For a size of 0x971A and a spacing of 1, data_start_ is 0xA000 and block 0 is at
  // 0xB000. The size is widened first so that rounding up cannot wrap at 32 bits.
  BlockStore(std::unique_ptr<Blob> package, const Header& header)
      : package_(std::move(package)),
        data_start_(sarn::AlignUp(uint64_t{header.Size()}, kBlockBytes)),
        hash_spacing_(header.HashSpacing()) {}

  uint64_t Capacity() const { return package_->Size() / kBlockBytes; }

  // The buffer may reach over several blocks, up to the next hash table.
  bool Read(uint64_t block, std::span<uint8_t> buffer) {
    return package_->Read(BlockOffset(block), buffer);
  }

  // The block that follows in a chain, from the low 24 bits of the last word in this block's hash
  // entry. Nothing if the entry cannot be read.
  std::optional<uint32_t> NextBlock(uint64_t block) {
    const uint64_t slot = block % kLevel0Blocks;
    // A level 0 table lies directly before the first block of its group of 170. For block 175 the
    // slot is 5, so the table is the one before block 170 and the entry starts at byte 120 of it.
    const uint64_t table = BlockOffset(block - slot) - hash_spacing_ * kBlockBytes;
    std::array<uint8_t, kHashEntryBytes> entry{};
    if (!package_->Read(table + slot * kHashEntryBytes, entry)) return std::nullopt;
    return sarn::Bits<0, 24>(sarn::LoadBig<uint32_t>(&entry[20]));
  }

 private:
  // Adds to the block's number the tables of each level that precede it. With a spacing of 1,
  // block 169 has one table before it and sits 170 blocks after data_start_. Block 170 has three,
  // two of level 0 and one of level 1, and sits at 173. NextBlock relies on the level 0 table
  // being the last of those tables.
  uint64_t BlockOffset(uint64_t block) const {
    uint64_t tables = block / kLevel0Blocks + 1;
    if (block >= kLevel0Blocks) tables += block / kLevel1Blocks + 1;
    if (block >= kLevel1Blocks) tables += block / kLevel2Blocks + 1;
    return data_start_ + (block + tables * hash_spacing_) * kBlockBytes;
  }

  std::unique_ptr<Blob> package_;
  uint64_t data_start_;
  uint64_t hash_spacing_;
};

bool Fail(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

// Appends the table's blocks to `table` in chain order. The header gives the first block and the
// count, and the count alone ends the walk, not a mark in the chain.
bool ReadFileTable(BlockStore& blocks, const Header& header, std::vector<uint8_t>& table,
                   std::string& error) {
  // Only a chain that loops can be longer than the package.
  if (header.FileTableBlocks() > blocks.Capacity()) return Fail(error, kFileTableError);
  uint32_t block = header.FirstFileTableBlock();
  std::unordered_set<uint32_t> chain;
  for (uint32_t i = 0; i < header.FileTableBlocks(); ++i) {
    // A block that comes round again would repeat its records until the count is reached.
    if (!chain.insert(block).second) return Fail(error, kFileTableDamage);
    table.resize(table.size() + kBlockBytes);
    if (!blocks.Read(block, std::span(table).last(kBlockBytes)))
      return Fail(error, kFileTableError);
    // Looked up after the last block too, so that block's hash entry must also be readable.
    const std::optional<uint32_t> next = blocks.NextBlock(block);
    if (!next) return Fail(error, kHashTableError);
    block = *next;
  }
  return true;
}

// Builds the path from the file upwards by putting each parent's name in front. A parent that is
// negative or beyond the table counts as the root. The loop stops at 64 names, which also ends it
// when a record is its own ancestor.
std::string PathOf(std::span<const Record> records, size_t index) {
  std::string path = records[index].Name();
  for (int names = 1; names < kMaxPathNames; ++names) {
    const int parent = records[index].Parent();
    if (parent < 0 || parent >= std::ssize(records)) break;
    index = static_cast<size_t>(parent);
    path.insert(0, records[index].Name() + "/");
  }
  return path;
}

// Nothing when the listing would take more than a source may. Parents that loop make every path
// as long as a path may be, so a table of a few megabytes could otherwise fill the memory.
std::optional<std::vector<Entry>> ListFiles(std::span<const uint8_t> table) {
  std::vector<Record> records;
  for (; table.size() >= Record::kBytes; table = table.subspan(Record::kBytes)) {
    const Record record(table.data());
    // The first record without a name ends the list, as the rest of the last block may be unused.
    if (record.Name().empty()) break;
    records.push_back(record);
  }
  std::vector<Entry> entries;
  uint64_t listing_bytes = 0;
  for (size_t index = 0; index < records.size(); ++index) {
    const Record& record = records[index];
    // Directories yield no entry but had to stay in `records`, because parents are given as
    // positions in the full table.
    if (record.IsDirectory()) continue;
    std::string path = PathOf(records, index);
    listing_bytes += sizeof(Entry) + path.size();
    // Tested before the entry is stored, so the list itself does not grow past the limit.
    if (listing_bytes > kMaxListingBytes) return std::nullopt;
    entries.push_back({.path = std::move(path),
                       .size = record.FileSize(),
                       .offset = index,
                       .first_block = record.FirstBlock(),
                       .block_count = record.BlockCount(),
                       .contiguous = record.IsContiguous()});
  }
  return entries;
}

class Stfs final : public Source {
 public:
  Stfs(BlockStore blocks, std::vector<Entry> entries)
      : Source(std::move(entries)), blocks_(std::move(blocks)) {}

  // Counts down the member's bytes and its recorded blocks side by side. Running out of blocks
  // first means that it is truncated; an empty member succeeds without a call to the sink.
  bool Extract(const Entry& entry, const Sink& sink, std::string& error) override {
    const auto damaged = [&] {
      return Fail(error, "Package file " + sarn::Printable(entry.path) + " is damaged.");
    };
    // A chain that comes back to a block would go round until the member's size is written.
    std::unordered_set<uint64_t> chain;
    // Room for the longest run, 170 * 4096 = 696,320 bytes, or for the whole member if that is
    // smaller.
    std::vector<uint8_t> buffer(std::min(entry.size, kLevel0Blocks * kBlockBytes));
    uint64_t remaining = entry.size;
    uint64_t block = entry.first_block;
    uint64_t blocks_left = entry.block_count;
    while (remaining > 0) {
      if (blocks_left == 0)
        return Fail(error, "Package file " + sarn::Printable(entry.path) + " is truncated.");
      // A run must stop where the next hash table begins. A contiguous member of 200 blocks from
      // block 100 is read as 70 blocks up to 169, then 130 from 170. Chained blocks may lie
      // anywhere, so they go singly.
      const uint64_t run =
          entry.contiguous ? std::min(blocks_left, kLevel0Blocks - block % kLevel0Blocks) : 1;
      if (!entry.contiguous && !chain.insert(block).second) return damaged();
      // The last piece is cut to the bytes that remain: 5000 chained bytes go out as 4096 and 904.
      const std::span piece(buffer.data(), std::min(run * kBlockBytes, remaining));
      if (!blocks_.Read(block, piece))
        return Fail(error, "Read error in package file " + sarn::Printable(entry.path));
      // A sink that refuses ends the extraction, and `error` is not set here.
      if (!sink(piece)) return false;
      remaining -= piece.size();
      blocks_left -= run;
      if (entry.contiguous) {
        block += run;
      } else if (remaining > 0) {
        // Asked for only while bytes remain, so the link behind the last block needed is never
        // followed.
        const std::optional<uint32_t> next = blocks_.NextBlock(block);
        if (!next) return Fail(error, kHashTableError);
        block = *next;
      }
    }
    return true;
  }

  std::unique_ptr<Blob> OpenBlob(const Entry&, std::string& error) override {
    error = "random access into STFS packages is not supported";
    return nullptr;
  }

  std::string Name() const override { return "package"; }

 private:
  BlockStore blocks_;
};

}  // namespace

bool IsStfsPackage(Blob& blob) {
  std::array<uint8_t, 4> magic{};
  return blob.Size() > Header::kBytes && blob.Read(0, magic) && HasPackageMagic(magic);
}

std::unique_ptr<Source> OpenStfs(std::unique_ptr<Blob> package, std::string& error) {
  Header header;
  if (package->Size() < Header::kBytes || !package->Read(0, header.bytes)) {
    error = "The file is too small to be an Xbox 360 package.";
    return nullptr;
  }
  if (!HasPackageMagic(header.bytes)) {
    error = "The file is not an Xbox 360 package (STFS).";
    return nullptr;
  }
  // `package` is empty from here on; the BlockStore owns it and later moves into the Stfs.
  BlockStore blocks(std::move(package), header);
  std::vector<uint8_t> table;
  if (!ReadFileTable(blocks, header, table, error)) return nullptr;
  std::optional<std::vector<Entry>> entries = ListFiles(table);
  const uint64_t package_bytes = blocks.Capacity() * kBlockBytes;
  // Any single entry with an impossible size refuses the whole package, before anything is
  // extracted.
  if (!entries || std::ranges::any_of(
                      *entries, [&](const Entry& entry) { return entry.size > package_bytes; })) {
    error = kFileTableDamage;
    return nullptr;
  }
  return std::make_unique<Stfs>(std::move(blocks), std::move(*entries));
}

}  // namespace loader
