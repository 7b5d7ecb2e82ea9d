/*
 * Builds the whole image in memory, header first and then tightly packed rows, and hands it to
 * WriteThenRename in one piece.
 */
#include "base/ppm.h"

#include <fmt/core.h>

#include <string>

#include "support/bytes.h"
#include "support/files.h"

namespace sarn {

bool WritePpm(const std::filesystem::path& path, uint32_t width, uint32_t height, uint64_t stride,
              std::span<const uint8_t> pixels) {
  std::error_code ignored;
  return WritePpm(path, width, height, stride, pixels, ignored);
}

bool WritePpm(const std::filesystem::path& path, uint32_t width, uint32_t height, uint64_t stride,
              std::span<const uint8_t> pixels, std::error_code& error) {
  // The last row needs no padding up to the stride: 2 by 2 pixels at stride 16 need 16 + 8 = 24
  // bytes. Height 0 is tested first because height - 1 would wrap around.
  if (height != 0 && pixels.size() < (height - 1) * stride + uint64_t{width} * 4) {
    error = std::make_error_code(std::errc::invalid_argument);
    return false;
  }
  std::string file = fmt::format("P6\n{} {}\n255\n", width, height);
  file.reserve(file.size() + size_t{width} * height * 3);
  for (uint64_t y = 0; y < height; ++y) {
    for (uint64_t x = 0; x < width; ++x) {
      file.append(reinterpret_cast<const char*>(&pixels[y * stride + x * 4]), 3);
    }
  }
  return WriteThenRename(path, AsBytes(file), error);
}

}  // namespace sarn
