// Input: one byte that says how many zeros follow the package, then the package.
#include "fuzz/padded_blob.h"
#include "launcher/install/safe_path.h"
#include "launcher/sources/stfs.h"
#include "support/text.h"

namespace sarn::fuzz {
namespace {

// Notes where each read of at least a whole block begins; hash entries are read in smaller pieces.
class WatchedBlob final : public loader::Blob {
 public:
  WatchedBlob(std::unique_ptr<loader::Blob> blob, std::vector<uint64_t>& block_reads)
      : blob_(std::move(blob)), block_reads_(block_reads) {}

  bool Read(uint64_t offset, std::span<uint8_t> buffer) override {
    if (buffer.size() >= kBlockBytes) block_reads_.push_back(offset);
    return blob_->Read(offset, buffer);
  }
  uint64_t Size() const override { return blob_->Size(); }

  static constexpr size_t kBlockBytes = 4096;

 private:
  std::unique_ptr<loader::Blob> blob_;
  std::vector<uint64_t>& block_reads_;
};

// Nothing, enough for the smallest header, and enough for a second hash table.
constexpr uint64_t kPaddings[] = {0, 40 << 10, 800 << 10};
constexpr uint64_t kMostBytesRead = 1 << 20;

// As Windows reads the path: either slash divides it, and a colon names a drive or a stream.
void CheckStaysInside(std::string member) {
  SARN_REQUIRE(member.find(':') == member.npos && member.find('\0') == member.npos);
  std::ranges::replace(member, '\\', '/');
  const std::filesystem::path folder = "/packages/first";
  const std::filesystem::path destination = (folder / PathFromUtf8(member)).lexically_normal();
  SARN_REQUIRE(destination.has_filename());
  SARN_REQUIRE(destination.native().starts_with(folder.native() + "/"));
}

}  // namespace

void Fuzz(Bytes input) {
  if (input.empty()) return;
  std::vector<uint64_t> block_reads;
  auto blob = std::make_unique<WatchedBlob>(
      std::make_unique<PaddedBlob>(0, input.subspan(1), kPaddings[input[0] % std::size(kPaddings)]),
      block_reads);
  const uint64_t package_bytes = blob->Size();
  loader::IsStfsPackage(*blob);
  std::string error;
  const std::unique_ptr<loader::Source> package = loader::OpenStfs(std::move(blob), error);
  SARN_REQUIRE(error.empty() == (package != nullptr));
  if (!package) return;

  uint64_t total = 0;
  for (const loader::Entry& member : package->entries()) {
    SARN_REQUIRE(member.size <= package_bytes);
    if (loader::IsSafeRelativePath(member.path)) CheckStaysInside(member.path);
    if (total >= kMostBytesRead) continue;
    const uint64_t end = total + member.size;
    const auto count = [&](Bytes piece) { return (total += piece.size()) < kMostBytesRead; };
    error.clear();
    block_reads.clear();
    const bool extracted = package->Extract(member, count, error);
    SARN_REQUIRE(total <= end);
    // A member's blocks are distinct blocks of the package.
    std::ranges::sort(block_reads);
    SARN_REQUIRE(std::ranges::adjacent_find(block_reads) == block_reads.end());
    SARN_REQUIRE(extracted ? total == end : !error.empty() || total >= kMostBytesRead);
  }
}

}  // namespace sarn::fuzz
