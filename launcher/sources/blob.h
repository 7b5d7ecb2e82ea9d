#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace loader {

// Bytes with random access. One thread at a time.
class Blob {
 public:
  virtual ~Blob() = default;

  // All or nothing: true only when the whole buffer was filled.
  virtual bool Read(uint64_t offset, std::span<uint8_t> buffer) = 0;
  virtual uint64_t Size() const = 0;
};

// Null on failure, with the message in `error`.
std::unique_ptr<Blob> OpenFileBlob(const std::filesystem::path& path, std::string& error);

// A window of `size` bytes into `parent`, which must outlive it.
std::unique_ptr<Blob> OpenSliceBlob(Blob& parent, uint64_t offset, uint64_t size);

// Takes a file piece by piece, in order; a piece is valid during the call only. False stops.
using Sink = std::function<bool(std::span<const uint8_t> piece)>;

enum class ExtractResult { kDone, kReadFailed, kRefused };

inline constexpr size_t kExtractPieceBytes = size_t{8} << 20;

// Streams a range of the blob through one buffer. An empty range never reaches the sink.
ExtractResult ExtractRange(Blob& blob, uint64_t offset, uint64_t length, const Sink& sink,
                           size_t piece_bytes = kExtractPieceBytes);

}  // namespace loader
