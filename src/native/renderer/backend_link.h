#pragma once

#include "native/backend/backend.h"
#include "native/capture/renderer_link.h"

namespace sarn::native {

// Takes what flows back from the backend to capture and the menu, which it does not know.
class BackendLink final : public BackendClient {
 public:
  explicit BackendLink(CaptureFeedback& capture) : capture_(capture) {}

  void DrawsRecorded(uint32_t count) override;
  void PublishQueryResult(uint32_t query, uint32_t serial, uint64_t samples) override;
  std::optional<FontAtlas> TakeFontAtlas() override;
  void SetFontTexture(uint32_t descriptor) override;

 private:
  CaptureFeedback& capture_;
};

}  // namespace sarn::native
