// Input: what the game passes for a shader container. It lies right before unreadable memory.
#include "native/capture/shader_container.h"

#include <algorithm>
#include <vector>

#include "fuzz/fuzz.h"
#include "native/capture/shader_registry.h"
#include "standin/tools/shader_container.h"

namespace sarn::fuzz {
namespace {

using namespace native;

// Bounds both the virtual area and the input: Fuzz drops anything longer, so the start address it
// works out stays inside the area.
constexpr uint32_t kAreaBytes = 64 << 10;
constexpr uint32_t kObject = 0x40001000;

// The registry calls this for its analysis. The length comes in 32-bit words, while the reader
// takes bytes; 4ull makes the product 64 bits wide, so a huge count can't wrap to a small one.
bool Analyze(bool, const uint8_t* microcode, uint32_t words, uint64_t* bits) {
  guest_shader::Microcode read;
  if (!guest_shader::ReadMicrocode(microcode, 4ull * words, read)) return false;
  std::ranges::copy(read.constants.words, bits);
  return true;
}

// Runs must be non-empty, ascending and apart, though they may touch: {0, 2} then {2, 3} passes
// and leaves `end` at 5.
void CheckRuns(const ConstantUse& use, const guest_shader::ConstantBitmap& read) {
  guest_shader::ConstantBitmap covered;
  uint32_t end = 0;
  for (const ConstantUse::Run run : use.runs) {
    SARN_REQUIRE(run.start >= end && run.count != 0 && run.start + run.count <= kFloatConstants);
    for (end = run.start; end < run.start + run.count; ++end) covered.Set(end);
  }
  // The count is one past the last constant covered, not how many are covered: runs {0, 2} and {8,
  // 1} need 9.
  SARN_REQUIRE(use.count == end);
  // Runs may cover constants that the microcode doesn't read, but must not miss one that it does.
  for (uint32_t i = 0; i < kFloatConstants; ++i) SARN_REQUIRE(covered.Test(i) || !read.Test(i));
}

// The copy lets AddressSanitizer see the container's two ends.
void CheckContainer(const std::vector<uint8_t>& container) {
  ShaderRegistry registry(Analyze);
  const uint64_t hash = registry.Register(kObject, ShaderStage::kPixel, container);
  const ShaderInfo info = registry.Find(kObject);
  SARN_REQUIRE(info.hash == hash && registry.ContainerForUcode(info.ucode_hash) == hash);

  guest_shader::Microcode expected;
  if (guest_shader::ReadContainer(container.data(), container.size(), expected)) {
    const std::optional<Bytes> microcode = MicrocodeOf(container);
    // Both pointers lead into the same copy, so this compares the position found, not just equal
    // bytes.
    SARN_REQUIRE(microcode && microcode->data() + guest_shader::layout::kSource == expected.source);
  }
  CheckRuns(*info.constants, expected.constants);
}

}  // namespace

void Fuzz(Bytes input) {
  static const std::unique_ptr<quor::memory::Memory> memory = quor::memory::Memory::Create();
  static const uint32_t virtual_end = memory->AllocateVirtual(kAreaBytes) + kAreaBytes;
  constexpr uint32_t kPhysicalEnd = quor::guest::kWindowA + quor::guest::kPhysicalSize;
  if (input.size() > kAreaBytes) return;

  for (const uint32_t end : {virtual_end, kPhysicalEnd}) {
    // The last byte of the input is the last of the area: 100 bytes start at end - 100, and
    // reading a 101st leaves it.
    const auto address = static_cast<uint32_t>(end - input.size());
    std::copy_n(input.data(), input.size(), memory->TranslateVirtual(address));
    const Bytes container = ContainerAt(GuestSpace(*memory), address);
    SARN_REQUIRE(container.size() <= input.size());
    if (!container.empty()) CheckContainer({container.begin(), container.end()});
  }
}

}  // namespace sarn::fuzz
