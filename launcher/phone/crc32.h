#pragma once

#include <cstdint>
#include <span>

namespace loader {

// The CRC-32 of ZIP files, continued from that of the bytes before; start with 0.
uint32_t Crc32(uint32_t crc, std::span<const uint8_t> bytes);

}  // namespace loader
