// Writes the seeds that need the game's encoders, the shader tools or the host's own writers, into
// one folder for each fuzzer.
#include <fmt/format.h>

#include <stdexcept>

#include "native/backend/pipelines/warmup_file.h"
#include "native/xenos/primitives.h"
#include "standin/game/formats/texture_tiler.h"
#include "standin/game/shaders.h"
#include "support/bytes.h"
#include "support/files.h"
#include "support/text.h"
#include "tests/standin/tools/guest_shaders.h"

namespace sarn::fuzz {
namespace {

using namespace native;

// Writes each seed to a file named by a running number. The count is shared by all fuzzers, so the
// numbers in a folder may have gaps, and a seed added early renames those after it.
class Seeds {
 public:
  explicit Seeds(std::filesystem::path root) : root_(std::move(root)) {}

  void Add(const char* fuzzer, std::span<const uint8_t> bytes) {
    // A failed write throws and main() does not catch it, so the whole run fails.
    if (!WriteFileBytes(root_ / fuzzer / fmt::to_string(count_++), bytes)) {
      throw std::runtime_error("a seed could not be written");
    }
  }

 private:
  std::filesystem::path root_;
  int count_ = 0;
};

void AddShaders(Seeds& seeds) {
  for (const guest_shader::Shader* shader : game::shaders::kAll) {
    seeds.Add("shader_container", test::MakeContainer(*shader));
  }
  for (const guest_shader::Shader& shader :
       {game::shaders::kFetchingVertex, {test::Stage::kPixel, "oC0 = c3 * cArray(4, 2, 1);"}}) {
    const std::string hlsl = test::TranslateShader(shader);
    const std::vector<uint8_t> spirv = test::CompileHlsl(shader.stage, hlsl);
    seeds.Add("lower_int64", spirv);
    // Here one byte comes before the module, 1 for a pixel shader and 0 for any other. The
    // lower_int64 fuzzer takes the module bare.
    std::vector<uint8_t> module = {shader.stage == test::Stage::kPixel};
    module.insert(module.end(), spirv.begin(), spirv.end());
    seeds.Add("spirv_module", module);
    // Each line that names the push constants becomes a seed of its own, which keeps those inputs
    // short.
    for (const std::string_view line : SplitLines(hlsl)) {
      if (line.find("g_PushConstants") != line.npos) seeds.Add("constant_loads", AsBytes(line));
    }
  }
}

void AddTextures(Seeds& seeds) {
  using enum game::TextureFormat;
  // Six formats in four shapes give 24 seeds, among them odd sizes such as 33 by 9, packed mips
  // and an image that is not tiled.
  for (const game::TextureFormat format : {k8, k565, k2101010, kDxt1, k16161616, k32323232Float}) {
    for (const game::TextureDesc& desc :
         {game::TextureDesc{format, 64, 32, 1, 6},
          {format, 33, 9, 3},
          {.format = format, .width = 16, .height = 64, .levels = 5, .packed_mips = true},
          {.format = format, .width = 40, .height = 3, .tiled = false}}) {
      game::FetchConstant fetch = game::TextureTiler(desc).Fetch(0x100000, 0x200000);
      // Reverses the bytes of each word in this copy, so the seed holds them in the opposite order
      // from the host's.
      for (uint32_t& word : fetch.words) word = ByteSwap(word);
      seeds.Add("texture", AsBytes(fetch.words));
    }
  }
}

void AddPipelines(Seeds& seeds) {
  using enum rhi::RenderFormat;
  constexpr VertexElement kDeclaration[] = {{.stream = 0, .type = 0x2A23B9, .usage = 0},
                                            {.stream = 2, .type = 0x182886, .usage = 10}};
  const vertex_layout::HostLayout layout = vertex_layout::Build(kDeclaration);
  // Registers other than the two stored below stay zero. The values go in as big-endian, whatever
  // the order of the host.
  std::array<uint8_t, xenos_regs::kImageBytes> registers = {};
  StoreBig<uint32_t>(&registers[xenos_regs::kDepthControl.offset], 0x737);
  StoreBig<uint32_t>(&registers[xenos_regs::kColorMask.offset], 0xFF);
  // The count goes into the targets and into the third field of the record, and a count of 1 also
  // switches the primitive to rectangles, so the three records differ.
  for (const uint32_t colors : {0, 1, 2}) {
    const PipelineRequest request = {
        .layout = layout,
        .registers = xenos_regs::RegisterImage(registers.data()),
        .targets = {colors, {R8G8B8A8_UNORM, R16G16_FLOAT}, D32_FLOAT_S8_UINT},
        .topology = rhi::RenderPrimitiveTopology::TRIANGLE_LIST,
        .primitive = colors == 1 ? kRectList : kTriangleList};
    const PipelineDescription description = DescribePipeline(request, {}, {}, true);
    seeds.Add("warmup_file", SerializeRecord({1, 1, colors, SerializeDescription(description)}));
  }
}

}  // namespace
}  // namespace sarn::fuzz

int main(int count, char** arguments) {
  // The one argument is the folder that receives a subfolder for each fuzzer.
  if (count != 2) return 2;
  sarn::fuzz::Seeds seeds(arguments[1]);
  sarn::fuzz::AddShaders(seeds);
  sarn::fuzz::AddTextures(seeds);
  sarn::fuzz::AddPipelines(seeds);
}
