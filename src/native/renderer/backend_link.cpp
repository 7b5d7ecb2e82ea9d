/*
 * Forwards draw counts and query results to capture, and passes the font atlas and its texture
 * descriptor between the menu and the backend.
 */
#include "native/renderer/backend_link.h"

#include "native/menu/menu.h"

namespace sarn::native {

void BackendLink::DrawsRecorded(uint32_t count) { capture_.DrawsRecorded(count); }

void BackendLink::PublishQueryResult(uint32_t query, uint32_t serial, uint64_t samples) {
  capture_.PublishQueryResult(query, serial, samples);
}

std::optional<FontAtlas> BackendLink::TakeFontAtlas() {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  if (!menu::TakeFontAtlas(&pixels, &width, &height)) return std::nullopt;
  // Four bytes a pixel; starting from size_t keeps the product out of int arithmetic.
  return FontAtlas{{pixels, size_t{4} * width * height},
                   static_cast<uint32_t>(width),
                   static_cast<uint32_t>(height)};
}

void BackendLink::SetFontTexture(uint32_t descriptor) { menu::SetFontTexture(descriptor); }

}  // namespace sarn::native
