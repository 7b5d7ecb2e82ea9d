/*
 * Keeps the Vulkan pipeline cache on disk between runs. Load reads it whole, and MaybeSave fetches
 * the current bytes on the calling thread, then leaves the slow write to a worker. has_news_
 * remembers unsaved pipelines, and writing_ keeps a second write from starting during the first.
 */
#include "native/renderer/pipeline_cache_file.h"

#include "base/log.h"
#include "base/paths.h"
#include "support/files.h"
#include "support/text.h"

namespace sarn::native {
namespace {

constexpr std::chrono::seconds kSaveInterval(20);

}  // namespace

std::filesystem::path PipelineCacheFile::Path() { return ShaderCachePath("vk_pipelines.bin"); }

std::vector<uint8_t> PipelineCacheFile::Load() {
  std::error_code error;
  std::vector<uint8_t> bytes =
      ReadRegularFile(Path(), kMaxFileBytes, error).value_or(std::vector<uint8_t>());
  // Only these two refusals are warned of; after other errors the log just shows 0 KB loaded.
  if (error == ReadRefusal::kNotARegularFile || error == ReadRefusal::kOverItsLimit) {
    SARN_LOG_WARN("[native] pipeline cache not read from {}: {}", PrintablePath(Path()),
                  Printable(error.message()));
  }
  SARN_LOG_INFO("[native] pipeline cache: {} KB loaded", bytes.size() / 1024);
  return bytes;
}

void PipelineCacheFile::MaybeSave(uint32_t new_pipelines) {
  has_news_ |= new_pipelines > 0;
  // A busy writer puts the save off: the news stays for a later frame rather than being lost.
  if (!has_news_ || writing_) return;
  const Clock::TimePoint now = clock_.Now();
  // The first save does not wait. After one at 100 s, news from 110 s is held until 120 s.
  if (last_save_ && now - *last_save_ < kSaveInterval) return;
  last_save_ = now;
  has_news_ = false;

  std::vector<uint8_t> bytes = fetch_();
  if (bytes.empty()) return;
  const double fetch_ms = Milliseconds(clock_.Now() - now);
  // Set before the worker starts: a quick Write could otherwise clear the flag first and leave it
  // set for good.
  writing_ = true;
  try {
    writer_ = Worker("sarn cache save", [this, bytes = std::move(bytes),
                                         fetch_ms](std::stop_token) { Write(bytes, fetch_ms); });
  } catch (const std::system_error&) {
    // No thread was started, so nothing else would clear the flag and later saves would be
    // blocked.
    writing_ = false;
  }
}

void PipelineCacheFile::Write(const std::vector<uint8_t>& bytes, double fetch_ms) {
  const Clock::TimePoint start = clock_.Now();
  if (WriteThenRename(Path(), bytes)) {
    SARN_LOG_INFO("[native] pipeline cache saved: {} KB (get {:.0f} ms, write {:.0f} ms)",
                  bytes.size() / 1024, fetch_ms, Milliseconds(clock_.Now() - start));
  }
  writing_ = false;
}

}  // namespace sarn::native
