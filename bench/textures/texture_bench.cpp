// Decoding a tiled, endian-swapped texture as a frame does when it uploads one: into the memory
// that the GPU copies from, the bytes hashed as they pass. The plain decode into a buffer of its
// own serves the frame dumps, and shows what the tile walk costs alone.
#include <xxhash.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench.h"
#include "native/backend/textures/content_digest.h"
#include "native/xenos/texture_decode.h"
#include "standin/game/formats/texture_tiler.h"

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

// Against copying its bytes and hashing them in the pieces that the decoder stages them in.
bench::Result Upload(game::TextureFormat format, game::Endian endian) {
  const StoredTexture texture(format, endian);
  const std::span<const uint8_t> stored = texture.stored();
  // Stands for the frame's upload ring, whose pages are in use from frame to frame.
  std::vector<uint8_t> staging(stored.size());
  TextureDecoder decoder;
  DecodedTexture decoded;
  uint64_t hash = 0;
  const auto decode = [&] {
    bench::Require(decoder.Prepare(texture.memory(), texture.fetch(), decoded) &&
                       decoder.bytes() == staging.size(),
                   "the texture is decoded");
    ContentDigest digest;
    decoder.Write(staging.data(), &digest);
    hash = digest.Hash();
  };
  const auto copy_and_hash = [&] {
    XXH3_state_t state;
    XXH3_64bits_reset(&state);
    for (size_t at = 0; at < stored.size(); at += TextureDecoder::kStagedBytes) {
      const size_t bytes = std::min(TextureDecoder::kStagedBytes, stored.size() - at);
      std::memcpy(staging.data() + at, stored.data() + at, bytes);
      XXH3_64bits_update(&state, stored.data() + at, bytes);
    }
    bench::Keep(XXH3_64bits_digest(&state));
  };
  const bench::Result result = bench::Compare("ns/texel", kSide * kSide, decode, copy_and_hash);
  decode();
  bench::Require(staging == texture.texels(), "decodes the texels that were encoded");
  bench::Require(hash == XXH3_64bits(staging.data(), staging.size()),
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
