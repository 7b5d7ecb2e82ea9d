#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "native/capture/device_shadow.h"
#include "native/capture/guest_device.h"
#include "native/capture/pm4.h"
#include "native/capture/shader_registry.h"

namespace sarn::native::pm4scan {

// Reads the command ring between two draws and compares what the GPU was told with what capture
// saw: the shaders loaded, and the writes of the tree leaves' constant. It only logs.
// Game's Direct3D thread only.
class Scanner {
 public:
  Scanner(DeviceShadow& shadow, const ShaderRegistry& shaders)
      : shadow_(shadow), shaders_(shaders) {}

  void OnDraw(const GuestDevice& device);

 private:
  // A packet's data words.
  using Data = std::span<const uint8_t>;
  enum Source { kSetConstant, kLoadAluConstant, kType0, kSetConstant2, kSetShaderConstants };
  struct Statistics {
    uint32_t draws = 0;
    std::array<uint32_t, 5> alu_writes{};   // By source.
    std::array<uint32_t, 5> leaf_writes{};  // By source.
    uint32_t indirect_buffers = 0;
    uint32_t resets = 0;
    uint32_t checked_draws = 0;
    std::array<uint32_t, 2> mismatches{};  // By stage.
  };

  void Parse(uint32_t address, uint32_t bytes, bool nested);
  void OnRegisterWrite(pm4::Header header, Data data);
  void OnOperation(pm4::Opcode opcode, Data data, bool nested);
  void OnLoadAluConstant(Data data);
  void OnMicrocode(uint32_t stage, std::span<const uint8_t> microcode);
  void OnIndirectBuffer(Data data);
  void NoteWrite(Source source, uint32_t first_register, Data values, uint32_t address = 0);
  void CheckDraw();
  void LogLeafDraw(const GuestDevice& device);
  void LogStatistics();

  DeviceShadow& shadow_;
  const ShaderRegistry& shaders_;
  PhysicalMemory memory_;
  uint32_t position_ = 0;

  std::array<float, 4> leaf_constant_{};
  std::string_view leaf_source_ = "none";
  uint32_t leaf_address_ = 0;

  std::array<uint64_t, 2> loaded_{};  // Microcode hashes, by stage.
  // What capture saw at the previous draw, until that draw's packet is found.
  std::optional<std::array<ShaderInfo, 2>> expected_;

  Statistics stats_;
  uint32_t leaf_lines_ = 0;
  uint32_t mismatch_lines_ = 0;
};

}  // namespace sarn::native::pm4scan
