#include "launcher/phone/crc32.h"

#include <array>

#include "support/bytes.h"

namespace loader {
namespace {

constexpr uint32_t kReflectedPolynomial = 0xEDB88320;
constexpr size_t kStride = 8;

// Table n holds the effect of a byte that n more bytes follow, so eight are taken in one step.
constexpr auto kTables = [] {
  std::array<std::array<uint32_t, 256>, kStride> tables{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t crc = byte;
    for (auto& table : tables) {
      for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (crc & 1 ? kReflectedPolynomial : 0);
      table[byte] = crc;
    }
  }
  return tables;
}();

}  // namespace

uint32_t Crc32(uint32_t crc, std::span<const uint8_t> bytes) {
  crc = ~crc;
  for (; bytes.size() >= kStride; bytes = bytes.subspan(kStride)) {
    const uint64_t word = sarn::LoadLittle<uint64_t>(bytes.data()) ^ crc;
    crc = 0;
#pragma GCC unroll 8
    for (size_t i = 0; i < kStride; ++i) crc ^= kTables[kStride - 1 - i][word >> 8 * i & 0xFF];
  }
  for (const uint8_t byte : bytes) crc = crc >> 8 ^ kTables[0][(crc ^ byte) & 0xFF];
  return ~crc;
}

}  // namespace loader
