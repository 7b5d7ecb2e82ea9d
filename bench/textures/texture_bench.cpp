#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench.h"
#include "native/xenos/texture_decode.h"
#include "standin/game/formats/texture_tiler.h"

namespace sarn::native {
namespace {

constexpr uint32_t kSide = 2048;
constexpr uint32_t kAddress = 1 << 20;

// Decoding a tiled and swapped texture, against copying its bytes.
bench::Result Untile(game::TextureFormat format, game::Endian endian) {
  const std::unique_ptr<uint8_t, decltype(&std::free)> block(
      static_cast<uint8_t*>(std::calloc(PhysicalMemory::kSize, 1)), std::free);
  const PhysicalMemory memory(block.get());
  const game::TextureTiler tiler(
      {.format = format, .width = kSide, .height = kSide, .endian = endian});
  const TextureFetch fetch = TextureFetch::FromWords(tiler.Fetch(kAddress).words);
  const std::span<uint8_t> stored = memory.Range(kAddress, tiler.BaseBytes());

  std::vector<uint8_t> texels(stored.size());
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i % 251);
  tiler.WriteLevel(stored.data(), 0, texels.data());

  DecodedTexture decoded;
  std::vector<uint8_t> copy(stored.size());
  const bench::Result result = bench::Compare(
      "ns/texel", kSide * kSide, [&] { DecodeGuestTexture(memory, fetch, decoded); },
      [&] {
        std::memcpy(copy.data(), stored.data(), stored.size());
        bench::Keep(*copy.data());
      });
  bench::Require(decoded.data == texels, "decodes the texels that were encoded");
  return result;
}

SARN_BENCHMARK(untile_rgba8) { return Untile(game::TextureFormat::k8888, game::Endian::k8In32); }

SARN_BENCHMARK(untile_dxt1) { return Untile(game::TextureFormat::kDxt1, game::Endian::k8In16); }

}  // namespace
}  // namespace sarn::native
