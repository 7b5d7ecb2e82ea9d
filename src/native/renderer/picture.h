#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace sarn::native {

// Screenshots, replays and the flicker catch see the game at this size, whatever the window's.
inline constexpr uint32_t kPictureWidth = 1280;
inline constexpr uint32_t kPictureHeight = 720;
inline constexpr size_t kPictureRowBytes = size_t{kPictureWidth} * 4;

// A presented frame as it was read back. Copies share the pixels.
struct Picture {
  uint64_t frame = 0;
  std::shared_ptr<const std::vector<uint8_t>> rgba;  // Top row first.

  // As a binary PPM, whole or not at all; the error says why not.
  bool Save(const std::filesystem::path& path, std::error_code& error) const;
};

}  // namespace sarn::native
