// The host's side and the shaders' side of docs/guest-shaders.md.
#include <gmock/gmock.h>

#include <cstddef>
#include <regex>

#include "native/backend/draw/shared_constants.h"
#include "standin/tools/shared_layout.h"
#include "support/files.h"
#include "tests/standin/tools/guest_shaders.h"

namespace sarn::native {
namespace {

namespace layout = guest_shader::shared_layout;
using Shared = XenosSharedConstants;

// Three tables lie one behind the other, for 2D, 3D and cube textures; the size of one gives the
// start of the next.
constexpr size_t kTableBytes = sizeof(Shared::texture_indices[0]);
static_assert(kFetchSlots == layout::kFetchSlots);
static_assert(offsetof(Shared, texture_indices) == layout::kTexture2D);
static_assert(offsetof(Shared, texture_indices) + kTableBytes == layout::kTexture3D);
static_assert(offsetof(Shared, texture_indices) + 2 * kTableBytes == layout::kTextureCube);
static_assert(offsetof(Shared, sampler_indices) == layout::kSampler);
// With the numbers written out, moving a member stops the build here instead of letting shaders
// read the wrong bytes.
static_assert(offsetof(Shared, booleans) == 512);
static_assert(offsetof(Shared, half_pixel_offset) == 520);
static_assert(offsetof(Shared, alpha_reference) == 528);
static_assert(offsetof(Shared, alpha_to_coverage) == 532);
static_assert(offsetof(Shared, screen_transform) == 536);
static_assert(offsetof(Shared, alpha_function) == 552);
static_assert(offsetof(Shared, output_scales) == 560);
static_assert(offsetof(Shared, exponent_scales) == layout::kExponentScale);
static_assert(offsetof(Shared, vertex_fetch) == 768);
static_assert(sizeof(VertexFetchEntry) == 32 && offsetof(VertexFetchEntry, stride_words) == 8 &&
              offsetof(VertexFetchEntry, offset_words) == 12 &&
              offsetof(VertexFetchEntry, type) == 16);

TEST(ShaderContract, TheCommonHeaderReadsEachValueWhereTheHostPutsIt) {
  const std::string header = ReadFileText(test::ShaderToolsDir() / "shader_common.h").value();
  // Captures a macro's name and the first number after the base: SharedConstants + 528 gives 528,
  // and with an opening bracket before the number it is still found. The dot does not match a line
  // end, so a match stays within one line.
  const std::regex definition(R"(#define (g_\w+).*SharedConstants \+ \(?(\d+))");
  std::map<std::string, size_t> offsets;
  for (std::sregex_iterator at(header.begin(), header.end(), definition), end; at != end; ++at) {
    offsets[at->str(1)] = std::stoul(at->str(2));
  }
  // Scale and offset share the screen transform member, so the offset starts two floats in, at 536
  // + 8 = 544.
  const std::map<std::string, size_t> host = {
      {"g_Booleans", offsetof(Shared, booleans)},
      {"g_HalfPixelOffset", offsetof(Shared, half_pixel_offset)},
      {"g_AlphaReference", offsetof(Shared, alpha_reference)},
      {"g_AlphaToCoverage", offsetof(Shared, alpha_to_coverage)},
      {"g_ScreenScale", offsetof(Shared, screen_transform)},
      {"g_ScreenOffset", offsetof(Shared, screen_transform) + 2 * sizeof(float)},
      {"g_AlphaFunction", offsetof(Shared, alpha_function)},
      {"g_OutputScale", offsetof(Shared, output_scales)},
      {"g_VertexFetchEntry", offsetof(Shared, vertex_fetch)}};
  // Whole maps are compared, so a definition that only one side has fails too. A new one in the
  // header that fits the pattern needs an entry above.
  EXPECT_EQ(offsets, host);
}

}  // namespace
}  // namespace sarn::native
