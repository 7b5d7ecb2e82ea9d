// Decoding a tiled, endian-swapped texture as a frame does when it uploads one: into the memory
// that the GPU copies from, the bytes hashed as they pass. The plain decode into a buffer of its
// own serves the frame dumps, and shows what the tile walk costs alone.
#include <xxhash.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench.h"
#include "native/backend/textures/content_digest.h"
#include "native/xenos/texture_decode.h"
#include "standin/game/formats/texture_tiler.h"
#include "support/bytes.h"

namespace sarn::native {
namespace {

constexpr uint32_t kSide = 2048;
constexpr uint32_t kAddress = 1 << 20;

// A texture in guest memory, and the texels it was made from.
class StoredTexture {
 public:
  StoredTexture(game::TextureFormat format, game::Endian endian)
      : block_(static_cast<uint8_t*>(std::calloc(PhysicalMemory::kSize, 1)), std::free),
        memory_(block_.get()) {
    const game::TextureTiler tiler(
        {.format = format, .width = kSide, .height = kSide, .endian = endian});
    fetch_ = TextureFetch::FromWords(tiler.Fetch(kAddress).words);
    stored_ = memory_.Range(kAddress, tiler.BaseBytes());
    texels_.resize(stored_.size());
    for (size_t i = 0; i < texels_.size(); ++i) texels_[i] = static_cast<uint8_t>(i % 251);
    tiler.WriteLevel(stored_.data(), 0, texels_.data());
  }

  PhysicalMemory memory() const { return memory_; }
  const TextureFetch& fetch() const { return fetch_; }
  std::span<const uint8_t> stored() const { return stored_; }
  const std::vector<uint8_t>& texels() const { return texels_; }

 private:
  std::unique_ptr<uint8_t, decltype(&std::free)> block_;
  PhysicalMemory memory_;
  TextureFetch fetch_;
  std::span<uint8_t> stored_;
  std::vector<uint8_t> texels_;
};

// Stands for a chunk of the frame's upload ring: its pages are in use from frame to frame, and each
// upload goes where none went for a while, beyond the processor's caches.
class UploadChunk {
 public:
  explicit UploadChunk(size_t upload_bytes)
      : upload_bytes_(AlignUp(upload_bytes, kAlignment)), memory_(kChunkBytes, 1) {}

  uint8_t* Next() {
    if (at_ + upload_bytes_ > memory_.size()) at_ = 0;
    uint8_t* const next = memory_.data() + at_;
    at_ += upload_bytes_;
    return next;
  }

 private:
  static constexpr size_t kChunkBytes = 64 << 20;
  static constexpr size_t kAlignment = 512;

  size_t upload_bytes_;
  std::vector<uint8_t> memory_;
  size_t at_ = 0;
};

// Against copying its bytes and hashing them in the pieces that the decoder stages them in.
bench::Result Upload(game::TextureFormat format, game::Endian endian) {
  const StoredTexture texture(format, endian);
  const std::span<const uint8_t> stored = texture.stored();
  UploadChunk chunk(stored.size());
  TextureDecoder decoder;
  DecodedTexture decoded;
  const uint8_t* staged = nullptr;
  uint64_t hash = 0;
  const auto decode = [&] {
    bench::Require(decoder.Prepare(texture.memory(), texture.fetch(), decoded) &&
                       decoder.bytes() == stored.size(),
                   "the texture is decoded");
    ContentDigest digest;
    uint8_t* const staging = chunk.Next();
    decoder.Write(staging, &digest);
    staged = staging;
    hash = digest.Hash();
  };
  const auto copy_and_hash = [&] {
    uint8_t* const staging = chunk.Next();
    XXH3_state_t state;
    XXH3_64bits_reset(&state);
    for (size_t at = 0; at < stored.size(); at += TextureDecoder::kStagedBytes) {
      const size_t bytes = std::min(TextureDecoder::kStagedBytes, stored.size() - at);
      std::memcpy(staging + at, stored.data() + at, bytes);
      XXH3_64bits_update(&state, stored.data() + at, bytes);
    }
    bench::Keep(XXH3_64bits_digest(&state));
  };
  const bench::Result result = bench::Compare("ns/texel", kSide * kSide, decode, copy_and_hash);
  decode();
  const std::span<const uint8_t> texels(staged, stored.size());
  bench::Require(std::ranges::equal(texels, texture.texels()),
                 "decodes the texels that were encoded");
  bench::Require(hash == XXH3_64bits(texels.data(), texels.size()),
                 "hashes the bytes that it decodes");
  return result;
}

// The frame dumps' decode, against copying the texture's bytes.
bench::Result PlainDecode(game::TextureFormat format, game::Endian endian) {
  const StoredTexture texture(format, endian);
  const std::span<const uint8_t> stored = texture.stored();
  DecodedTexture decoded;
  std::vector<uint8_t> copy(stored.size());
  const bench::Result result = bench::Compare(
      "ns/texel", kSide * kSide,
      [&] { DecodeGuestTexture(texture.memory(), texture.fetch(), decoded); },
      [&] {
        std::memcpy(copy.data(), stored.data(), stored.size());
        bench::Keep(*copy.data());
      });
  bench::Require(decoded.data == texture.texels(), "decodes the texels that were encoded");
  return result;
}

SARN_BENCHMARK(untile_rgba8) { return Upload(game::TextureFormat::k8888, game::Endian::k8In32); }

SARN_BENCHMARK(untile_dxt1) { return Upload(game::TextureFormat::kDxt1, game::Endian::k8In16); }

SARN_BENCHMARK(untile_rgba8_plain) {
  return PlainDecode(game::TextureFormat::k8888, game::Endian::k8In32);
}

SARN_BENCHMARK(untile_dxt1_plain) {
  return PlainDecode(game::TextureFormat::kDxt1, game::Endian::k8In16);
}

}  // namespace
}  // namespace sarn::native
