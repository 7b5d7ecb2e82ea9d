#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

namespace sarn {

// Writes a binary PPM file from pixels of four bytes, of which it takes the first three. Rows are
// `stride` bytes apart. Creates the folder; false when the file was not written whole, and then
// nothing is left of it, and the error says why.
bool WritePpm(const std::filesystem::path& path, uint32_t width, uint32_t height, uint64_t stride,
              std::span<const uint8_t> pixels);
bool WritePpm(const std::filesystem::path& path, uint32_t width, uint32_t height, uint64_t stride,
              std::span<const uint8_t> pixels, std::error_code& error);

}  // namespace sarn
