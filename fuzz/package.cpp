// Input: one byte that says how many zeros follow the package, then the package.
#include "fuzz/padded_blob.h"
#include "launcher/install/safe_path.h"
#include "launcher/sources/stfs.h"
#include "support/text.h"

namespace sarn::fuzz {
namespace {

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
  auto blob =
      std::make_unique<PaddedBlob>(0, input.subspan(1), kPaddings[input[0] % std::size(kPaddings)]);
  loader::IsStfsPackage(*blob);
  std::string error;
  const std::unique_ptr<loader::Source> package = loader::OpenStfs(std::move(blob), error);
  SARN_REQUIRE(error.empty() == (package != nullptr));
  if (!package) return;

  uint64_t total = 0;
  for (const loader::Entry& member : package->entries()) {
    if (loader::IsSafeRelativePath(member.path)) CheckStaysInside(member.path);
    if (total >= kMostBytesRead) continue;
    const uint64_t end = total + member.size;
    const auto count = [&](Bytes piece) { return (total += piece.size()) < kMostBytesRead; };
    error.clear();
    const bool extracted = package->Extract(member, count, error);
    SARN_REQUIRE(total <= end);
    SARN_REQUIRE(extracted ? total == end : !error.empty() || total >= kMostBytesRead);
  }
}

}  // namespace sarn::fuzz
