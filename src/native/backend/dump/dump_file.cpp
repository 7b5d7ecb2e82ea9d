/*
 * Writes the files of a dump and keeps a tally of how that went. Bytes, Text and Picture each
 * resolve a UTF-8 name against the batch's folder, call a writer that reports failure through an
 * error code, and hand the outcome to Count, so one failed file does not stop those after it.
 */
#include "native/backend/dump/dump_file.h"

#include <string>

#include "base/ppm.h"
#include "platform/defaults.h"
#include "support/bytes.h"
#include "support/files.h"
#include "support/text.h"

namespace sarn::native {

bool WriteDumpText(const std::filesystem::path& path, std::string_view text,
                   std::error_code& error) {
  std::string stored;
  // Enough for a line end of one character; with a longer one the string grows as needed.
  stored.reserve(text.size());
  for (const char c : text) {
    if (c == '\n') {
      stored += platform::kDefaults.line_end;
    } else {
      stored += c;
    }
  }
  return WriteThenRename(path, AsBytes(stored), error);
}

void FileBatch::Bytes(std::string_view name, std::span<const uint8_t> bytes) {
  std::error_code error;
  Count(WriteThenRename(folder_ / PathFromUtf8(name), bytes, error), error);
}

void FileBatch::Text(std::string_view name, std::string_view text) {
  std::error_code error;
  Count(WriteDumpText(folder_ / PathFromUtf8(name), text, error), error);
}

void FileBatch::Picture(std::string_view name, uint32_t width, uint32_t height, uint64_t stride,
                        std::span<const uint8_t> pixels) {
  std::error_code error;
  Count(WritePpm(folder_ / PathFromUtf8(name), width, height, stride, pixels, error), error);
}

// Only the first failure finds missed_ at 0 and stores its error; later ones just raise the count.
void FileBatch::Count(bool written, const std::error_code& error) {
  if (written) {
    ++written_;
  } else if (missed_++ == 0) {
    reason_ = error;
  }
}

}  // namespace sarn::native
