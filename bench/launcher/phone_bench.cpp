/*
 * Measures packing a folder into an archive against the zip tool, and lowering the 64-bit
 * arithmetic of a SPIR-V module against doing so for a smaller module. In the second, the ratio
 * shows how the cost grows: it stays near 1 if the time per instruction is constant, and nears 10
 * if the total grows with the square of the size. The inputs are built before the timing starts.
 */
#include <fmt/core.h>
#include <sys/resource.h>

#include <fstream>
#include <spirv-tools/libspirv.hpp>

#include "bench/bench.h"
#include "launcher/phone/zip_writer.h"
#include "launcher/shaders/lower_int64.h"
#include "support/files.h"
#include "support/process.h"
#include "tests/support/temp_folder.h"

namespace loader {
namespace {

namespace bench = sarn::bench;

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Floor: `zip -0` on the same folder.
SARN_BENCHMARK(zip_store) {
  const int kMebibytes = bench::Sized(1024, 16);
  const sarn::test::TempFolder temp;
  sarn::CreateFolders(temp / "tree");
  std::ofstream file(temp / "tree/large.bin", std::ios::binary);
  for (int i = 0; i < kMebibytes; ++i) file << std::string(1 << 20, static_cast<char>(i));
  file.close();

  const auto per_byte = [&](const std::function<bool()>& pack) {
    // zip would update an archive that is already there instead of writing a new one.
    sarn::RemoveFile(temp / "out.zip");
    // 1024 << 20 is 2^30, which fits an int; 2048 << 20 would not.
    return bench::Time([&] { bench::Require(pack(), "the archive is written"); }) /
           (kMebibytes << 20);
  };
  const auto ours = [&] { return ZipFolder(temp / "tree", "", temp / "out.zip", false); };
  const auto zip = [&] {
    auto process = sarn::Process::Start({.arguments = {"zip", "-0qr", "out.zip", "tree"},
                                         .working_folder = temp.path(),
                                         .background = false});
    return process && process->Wait() == 0;
  };
  // The peak never falls, so the difference is what packing added to it. zip runs as a child
  // process and isn't counted.
  const long before = PeakKilobytes();
  const bench::Result result =
      bench::BestOf("ns/byte", [&] { return per_byte(ours); }, [&] { return per_byte(zip); }, 3);
  bench::Require(PeakKilobytes() - before < 8192, "memory stays flat");
  return result;
}

// A valid compute shader: a chain of 64-bit additions, each with a constant of its own.
std::vector<uint32_t> ModuleOf(int additions) {
  std::string constants, body;
  for (int i = 0; i < additions; ++i) {
    constants += fmt::format("%k{0} = OpConstant %u64 {0}\n", i);
    // Two additions give v1 = v0 + k0 and v2 = v1 + k1.
    body += fmt::format("%v{} = OpIAdd %u64 %v{} %k{}\n", i + 1, i, i);
  }
  std::vector<uint32_t> words;
  spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_1);
  const bool assembled = tools.Assemble(
      "OpCapability Shader OpCapability Int64 OpMemoryModel Logical GLSL450\n"
      "OpEntryPoint GLCompute %main \"main\" OpExecutionMode %main LocalSize 1 1 1\n"
      "%u64 = OpTypeInt 64 0 %void = OpTypeVoid %entry = OpTypeFunction %void\n" +
          constants + "%v0 = OpUndef %u64 %main = OpFunction %void None %entry\n" +
          "%block = OpLabel\n" + body + "OpReturn OpFunctionEnd",
      &words);
  bench::Require(assembled && tools.Validate(words), "the module to lower is valid");
  return words;
}

// Floor: the same in a module a tenth the size.
SARN_BENCHMARK(spirv_lower) {
  const auto per_instruction = [](int additions) {
    return [additions, module = ModuleOf(additions)] {
      // Lowering changes the words in place, so each round starts from an untimed copy.
      std::vector<uint32_t> words = module;
      bool lowered = false;
      const double time = bench::Time([&] { lowered = sarn::adreno::LowerInt64(words, nullptr); });
      bench::Require(lowered && words.size() > module.size(), "the module is lowered");
      // A module has as many constants as additions, hence the 2: 5000 additions count as 10000
      // instructions.
      return time / (2 * additions);
    };
  };
  return bench::BestOf("ns/instruction", per_instruction(5000), per_instruction(500), 10);
}

}  // namespace
}  // namespace loader
