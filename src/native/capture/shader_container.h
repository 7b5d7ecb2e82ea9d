// The container that the game creates a shader from: a first part that describes the shader and a
// second that holds its microcode. No word of it is trusted.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "native/capture/guest_space.h"

namespace sarn::native {

// The container at a guest virtual address; empty when it has the wrong magic, is larger than
// 16 MiB or cannot be read.
std::span<const uint8_t> ContainerAt(const GuestSpace& memory, uint32_t address);

std::span<const uint8_t> SecondPartOf(std::span<const uint8_t> container);
// Empty when the microcode, or its descriptor, lies outside the container.
std::optional<std::span<const uint8_t>> MicrocodeOf(std::span<const uint8_t> container);

}  // namespace sarn::native
