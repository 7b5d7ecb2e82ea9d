#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace sarn::native {

struct FontAtlas {
  std::span<const uint8_t> rgba;
  uint32_t width = 0;
  uint32_t height = 0;
};

// What flows back from the backend to its owner, always on the render thread.
class BackendClient {
 public:
  virtual ~BackendClient() = default;

  // During Execute(): the first `count` draws of the packet no longer need guest memory.
  virtual void DrawsRecorded(uint32_t count) = 0;
  // During FrameComplete(): the samples that passed for the end issue `serial` of a guest query.
  virtual void PublishQueryResult(uint32_t query, uint32_t serial, uint64_t samples) = 0;

  // During DrawMenu(): the menu's atlas while SetFontTexture() has not answered it.
  virtual std::optional<FontAtlas> TakeFontAtlas() = 0;
  virtual void SetFontTexture(uint32_t descriptor) = 0;
};

}  // namespace sarn::native
