// Input: one byte that says where the volume starts, then the volume from its descriptor on.
#include "launcher/sources/disc_image.h"

#include "fuzz/padded_blob.h"

namespace sarn::fuzz {
namespace {

constexpr uint64_t kVolumeBases[] = {0, 0x2080000, 0xFD90000, 0x18300000};
// 65,536 bytes. With a first byte of 1, the rest of the input begins at 0x2080000 + 0x10000 =
// 0x2090000, and what lies before it reads as zeros.
constexpr uint64_t kDescriptorOffset = 32 * 2048;
constexpr size_t kEntriesRead = 8;

void CheckEntry(loader::Source& disc, const loader::Entry& entry) {
  std::string error;
  uint64_t extracted = 0;
  // Adds up the pieces and returns true once a byte has come, so that the sum can be held against
  // the size that the entry claims.
  const auto count = [&](Bytes piece) { return (extracted += piece.size()) != 0; };
  SARN_REQUIRE(disc.Extract(entry, count, error) && extracted == entry.size);
  SARN_REQUIRE(disc.Find(entry.path) != nullptr);

  const std::unique_ptr<loader::Blob> blob = disc.OpenBlob(entry, error);
  uint8_t byte[1];
  // The last byte must be readable and the one after it must not. An empty entry has no last byte,
  // and size - 1 would wrap.
  SARN_REQUIRE(entry.size == 0 || blob->Read(entry.size - 1, byte));
  SARN_REQUIRE(!blob->Read(entry.size, byte));
}

}  // namespace

void Fuzz(Bytes input) {
  if (input.empty()) return;
  const uint64_t start = kVolumeBases[input[0] % std::size(kVolumeBases)] + kDescriptorOffset;
  std::string error;
  const std::unique_ptr<loader::Source> disc =
      loader::MountDiscImage(std::make_unique<PaddedBlob>(start, input.subspan(1), 0), "d", error);
  SARN_REQUIRE(error.empty() == (disc != nullptr));
  if (!disc) return;

  const std::span entries = disc->entries();
  SARN_REQUIRE(std::ranges::is_sorted(entries, {}, &loader::Entry::path));
  // Bounds how many entries one input can have extracted.
  for (const loader::Entry& entry : entries.first(std::min(entries.size(), kEntriesRead))) {
    CheckEntry(*disc, entry);
  }
}

}  // namespace sarn::fuzz
