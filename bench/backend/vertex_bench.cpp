// Converting a mesh's vertices, against copying as many bytes.
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "bench/bench.h"
#include "native/backend/geometry/vertex_convert.h"
#include "tests/native/backend/support/packet_builder.h"

namespace sarn::native {
namespace {

using Type = game::VertexType;
using enum game::VertexUsage;

// Streams are converted when the game has just loaded or written them, so most of them come from
// beyond the processor's own caches: every round goes through many meshes, some 70 MiB of them,
// more than a large last-level cache holds. (With 64, 10 MiB, the copy ran from a cache of 32 MiB
// whenever the machine was otherwise quiet, and the ratios doubled.)
constexpr uint32_t kVertices = 4096;
const uint32_t kMeshes = bench::Sized(512, 8);

bench::Result ConvertAgainstCopy(std::initializer_list<game::VertexElement> elements) {
  DrawCommand draw;
  test::Declare(draw, elements);
  const vertex_layout::StreamFormat format = vertex_layout::Build(draw.Elements()).streams[0];
  const size_t guest_bytes = kVertices * format.guest_extent;
  const size_t host_bytes = kVertices * format.host_stride;
  std::vector<uint8_t> guest(kMeshes * host_bytes), host(kMeshes * host_bytes);
  std::ranges::generate(guest, std::minstd_rand(1));

  const auto for_each_mesh = [&](auto work) {
    return [&, work] {
      for (size_t at = 0; at < host.size(); at += host_bytes) work(&guest[at], &host[at]);
      bench::Keep(host);
    };
  };
  return bench::Compare(
      "ns/vertex", kMeshes * kVertices, for_each_mesh([&](const uint8_t* from, uint8_t* to) {
        ConvertStream(format, {{from, guest_bytes}, format.guest_extent, kVertices}, to);
      }),
      for_each_mesh([&](const uint8_t* from, uint8_t* to) { std::memcpy(to, from, host_bytes); }),
      100);
}

SARN_BENCHMARK(vertex_convert) {
  return ConvertAgainstCopy({{0, 0, Type::kFloat3, kPosition},
                             {0, 12, Type::kFloat3, kNormal},
                             {0, 24, Type::kHalf2, kTexCoord},
                             {0, 28, Type::kColor, kColor}});
}

// The normal doubles in size, so nothing can be swapped where it lies.
SARN_BENCHMARK(vertex_convert_packed) {
  return ConvertAgainstCopy({{0, 0, Type::kFloat3, kPosition},
                             {0, 12, Type::kDec3N, kNormal},
                             {0, 16, Type::kHalf2, kTexCoord},
                             {0, 20, Type::kColor, kColor}});
}

}  // namespace
}  // namespace sarn::native
