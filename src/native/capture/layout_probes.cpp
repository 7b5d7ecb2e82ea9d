/*
 * Formats guest device state for the log. LayoutProbe takes the index buffer and shaders from the
 * shadow, but the surfaces and viewport from the device itself. RegisterChangeProbe needs Keep
 * before a draw and Count after it: Count compares the register image with the kept bytes, and
 * Report turns the totals per word into a list of register numbers.
 */
#include "native/capture/layout_probes.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "native/capture/cvars.h"

namespace sarn::native {
namespace {

constexpr uint32_t kSurfaceWords = 12;

constexpr size_t kReportedRegisters = 16;

std::string Words(const uint8_t* bytes, uint32_t count) {
  std::string text;
  for (uint32_t i = 0; i < count; ++i) {
    text += fmt::format("{:08X} ", LoadBig<uint32_t>(bytes + 4 * i));
  }
  return text;
}

}  // namespace

void LayoutProbe::Log(const char* name, const GuestDevice& device) {
  // Never reset, so the limit in OnDraw holds for the whole life of the probe.
  ++logged_;
  SARN_LOG_INFO("[native-probe] {} ib={:08X} vs={:08X}/{:016X} ps={:08X}/{:016X}", name,
                shadow_.index_buffer, shadow_.vertex_shader,
                shaders_.Find(shadow_.vertex_shader).hash, shadow_.pixel_shader,
                shaders_.Find(shadow_.pixel_shader).hash);
  for (uint32_t target = 0; target < xenos_regs::kColorTargets; ++target) {
    if (const uint32_t surface = device.ColorSurface(target)) {
      SARN_LOG_INFO("[native-probe]   rt{} {:08X}: {}", target, surface,
                    Words(device.memory().At(surface), kSurfaceWords));
    }
  }
  if (const uint32_t surface = device.DepthSurface()) {
    SARN_LOG_INFO("[native-probe]   ds {:08X}: {}", surface,
                  Words(device.memory().At(surface), kSurfaceWords));
  }
  SARN_LOG_INFO("[native-probe]   viewport: {}",
                Words(device.Viewport(), GuestDevice::kViewportWords));
}

void RegisterChangeProbe::Keep(const GuestDevice& device) {
  std::memcpy(before_.data(), device.Registers().bytes(), before_.size());
}

void RegisterChangeProbe::Count(const GuestDevice& device) {
  const uint8_t* after = device.Registers().bytes();
  for (size_t word = 0; word < changes_.size(); ++word) {
    // Adds at most 1 per word and draw, however often the word was written; a value that is
    // changed and put back does not count. Equality needs no byte swap.
    changes_[word] += std::memcmp(&before_[4 * word], after + 4 * word, 4) != 0;
  }
  // Reports at draws 2000, 4000 and so on up to 12000, where the inline callers stop and `draws_`
  // stays put.
  if (++draws_ % kDrawsPerReport == 0) Report();
}

void RegisterChangeProbe::Report() {
  struct Change {
    uint32_t reg;
    uint32_t count;
  };
  std::vector<Change> changes;
  for (const xenos_regs::Block& block : xenos_regs::kBlocks) {
    for (uint32_t i = 0; i < block.count; ++i) {
      // `offset` is in bytes and `changes_` goes by word: in a block at offset 0x40, i = 2 reads
      // entry 18 and stands for register first + 2.
      if (const uint32_t count = changes_[block.offset / 4 + i]) {
        changes.push_back({block.first + i, count});
      }
    }
  }
  std::ranges::sort(changes, std::greater(), &Change::count);
  // The minimum keeps resize from padding a shorter list with zero entries.
  changes.resize(std::min(changes.size(), kReportedRegisters));
  std::string list;
  for (const Change& change : changes) list += fmt::format(" {:04X}x{}", change.reg, change.count);
  SARN_LOG_INFO("[native] registers changed inside D3D draw calls (per 2000 draws):{}", list);
  changes_ = {};
}

}  // namespace sarn::native
