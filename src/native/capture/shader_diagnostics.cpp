/*
 * Runs two separate diagnostics when a shader is created. One searches the guest object for words
 * that lead to the shader's microcode, and the other saves the container to disk. OnCreated starts
 * both: an atomic counter limits the search to the first four creations, while dumping depends on
 * the folder cvar being set.
 */
#include "native/capture/shader_diagnostics.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/log.h"
#include "native/capture/cvars.h"
#include "native/capture/shader_container.h"
#include "support/bytes.h"
#include "support/files.h"
#include "support/text.h"

namespace sarn::native {
namespace {

constexpr uint32_t kProbedCreations = 4;
constexpr uint32_t kProbedObjectBytes = 872;
constexpr uint32_t kComparedBytes = 32;
constexpr uint32_t kDumpsPerLogLine = 250;

// What `word` would point at if it were a GPU-visible address, physical or virtual.
std::vector<uint8_t> PointeeOf(const GuestSpace& memory, uint32_t word) {
  // Words below 0x1000, such as small counts, are not taken as physical addresses and go to
  // TryToPhysical instead.
  constexpr uint32_t kLowestPointer = 0x1000;
  const bool is_physical = kLowestPointer <= word && word <= PhysicalMemory::kAddressMask;
  const std::optional<uint32_t> address = is_physical ? word : memory.TryToPhysical(word);
  if (!address) return {};
  return memory.Physical().TryCopy(*address, kComparedBytes);
}

void LogMicrocodePointers(const GuestSpace& memory, const CreatedShader& shader) {
  const std::span<const uint8_t> second_part = SecondPartOf(shader.container);
  // first<kComparedBytes>() below needs at least 32 bytes.
  if (second_part.size() < kComparedBytes) return;
  for (uint32_t offset = 0; offset < kProbedObjectBytes; offset += 4) {
    const std::span<const uint8_t> field = memory.Readable(shader.object + offset, 4);
    if (field.empty()) return;
    const uint32_t word = LoadBig<uint32_t>(field.data());
    // A word that maps nowhere gives an empty vector, which cannot equal 32 bytes.
    if (std::ranges::equal(PointeeOf(memory, word), second_part.first<kComparedBytes>())) {
      SARN_LOG_INFO("[native-probe] {} obj {:08X}: microcode ptr at +{} = {:08X} (phys size {})",
                    StageName(shader.stage), shader.object, offset, word, second_part.size());
    }
  }
}

}  // namespace

void ShaderDiagnostics::OnCreated(const GuestSpace& memory, const CreatedShader& shader) {
  if (created_++ < kProbedCreations) LogMicrocodePointers(memory, shader);
  if (!SARN_GET(sarn_native_shader_dump).empty()) Dump(shader);
}

void ShaderDiagnostics::Dump(const CreatedShader& shader) {
  const std::filesystem::path folder = PathFromUtf8(SARN_GET(sarn_native_shader_dump));
  const std::filesystem::path file = folder / (ShaderName(shader.stage, shader.hash) + ".bin");
  // A container already on disk, even from an earlier run, is neither rewritten nor counted.
  if (FileExists(file) || !WriteThenRename(file, shader.container)) return;
  // Testing the increment's own result gives each thread a distinct count, so one thread alone
  // logs the 250th dump.
  if (const uint32_t dumped = ++dumped_; dumped % kDumpsPerLogLine == 0) {
    SARN_LOG_INFO("[native] dumped {} shader containers", dumped);
  }
}

}  // namespace sarn::native
