// Whether a SPIR-V file may be handed to the device. Drivers and the validation layer trust a
// module's header and word counts: a huge id bound or a cut module makes them allocate gigabytes or
// crash, and a module of the other stage crashes some drivers when the pipeline is made. Pure; any
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "native/packet/guest_shader.h"

namespace sarn::native {

// No SPIR-V version beyond this one is made for the device.
inline constexpr uint32_t kNewestSpirvVersion = 0x00010600;
// Vulkan's own limit on a module's id bound.
inline constexpr uint32_t kMostSpirvIds = 0x3FFFFF;
// The name under which pipelines look for a guest shader's entry point.
inline constexpr char kSpirvEntryPoint[] = "main";

// Empty when the module is whole and sound in form: magic, version, id bound, instructions that
// fill it exactly and end with its functions, each closed, and one entry point, of the stage it is
// loaded for and named kSpirvEntryPoint. Otherwise why not. Types and ids are left to the device.
std::optional<std::string_view> SpirvModuleFault(std::span<const uint8_t> code, ShaderStage stage);

}  // namespace sarn::native
