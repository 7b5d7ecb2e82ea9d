/*
 * Puts a file, or a window into another blob, behind one interface for random reads, and streams
 * ranges of either to a sink. The file blob owns its file and repeats short reads until the buffer
 * is full. A slice checks its bounds, shifts the offset and leaves the reading to its parent, so
 * slices can be nested.
 */
#include "launcher/sources/blob.h"

#include <algorithm>
#include <vector>

#include "launcher/system/file.h"
#include "support/text.h"

namespace loader {
namespace {

class FileBlob final : public Blob {
 public:
  explicit FileBlob(std::unique_ptr<InputFile> file) : file_(std::move(file)) {}

  bool Read(uint64_t offset, std::span<uint8_t> buffer) override {
    while (!buffer.empty()) {
      const size_t delivered =
          file_->ReadSome(offset, buffer.first(std::min(buffer.size(), kMaxTransferBytes)));
      // Without progress the loop would never end. The front of the buffer may already be
      // overwritten by then.
      if (delivered == 0) return false;
      offset += delivered;
      buffer = buffer.subspan(delivered);
    }
    return true;
  }

  uint64_t Size() const override { return file_->Size(); }

 private:
  std::unique_ptr<InputFile> file_;
};

class SliceBlob final : public Blob {
 public:
  SliceBlob(Blob& parent, uint64_t offset, uint64_t size)
      : parent_(parent), offset_(offset), size_(size) {}

  bool Read(uint64_t offset, std::span<uint8_t> buffer) override {
    // Subtracts instead of adding, because offset plus size could wrap around. In a slice of 100
    // bytes, a read at 90 may take 10 bytes but not 11.
    if (offset > size_ || buffer.size() > size_ - offset) return false;
    return parent_.Read(offset_ + offset, buffer);
  }

  uint64_t Size() const override { return size_; }

 private:
  Blob& parent_;
  uint64_t offset_;
  uint64_t size_;
};

}  // namespace

std::unique_ptr<Blob> OpenFileBlob(const std::filesystem::path& path, std::string& error) {
  std::string reason;
  std::unique_ptr<InputFile> file = InputFile::Open(path, reason);
  if (!file) {
    error = "Could not open " + sarn::PrintablePath(path) + ": " + reason;
    return nullptr;
  }
  return std::make_unique<FileBlob>(std::move(file));
}

std::unique_ptr<Blob> OpenSliceBlob(Blob& parent, uint64_t offset, uint64_t size) {
  return std::make_unique<SliceBlob>(parent, offset, size);
}

ExtractResult ExtractRange(Blob& blob, uint64_t offset, uint64_t length, const Sink& sink,
                           size_t piece_bytes) {
  // A range of 20 MiB in pieces of 8 MiB arrives as 8, 8 and 4. A short range allocates only its
  // own length. `piece_bytes` must not be 0, or `length` would never shrink.
  std::vector<uint8_t> buffer(std::min<uint64_t>(length, piece_bytes));
  while (length > 0) {
    const std::span piece(buffer.data(), std::min<uint64_t>(length, buffer.size()));
    // The sink keeps the pieces it took before a failure.
    if (!blob.Read(offset, piece)) return ExtractResult::kReadFailed;
    if (!sink(piece)) return ExtractResult::kRefused;
    offset += piece.size();
    length -= piece.size();
  }
  return ExtractResult::kDone;
}

}  // namespace loader
