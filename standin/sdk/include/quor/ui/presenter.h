// What a GPU plug-in offers the user interface. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct ImDrawData;

namespace quor::ui {

// Four bytes per pixel: red, green, blue and one that is not used.
struct RawImage {
  uint32_t width = 0;
  uint32_t height = 0;
  uint64_t stride = 0;
  std::vector<uint8_t> data;
};

class UIDrawer {
 public:
  virtual ~UIDrawer() = default;
  virtual void Draw() = 0;
};

class Presenter {
 public:
  virtual ~Presenter() = default;

  // False while the guest has presented nothing.
  virtual bool CaptureGuestOutput(RawImage& image) = 0;

  void SetUIDrawer(UIDrawer* drawer) { ui_drawer_ = drawer; }
  // Called at the display's pace by the window that the presenter is attached to.
  void Paint() {
    if (ui_drawer_) ui_drawer_->Draw();
  }

 private:
  UIDrawer* ui_drawer_ = nullptr;
};

class ImmediateDrawer {
 public:
  virtual ~ImmediateDrawer() = default;
  virtual void SetPresenter(Presenter*) {}
  virtual void Draw(const ImDrawData&) {}
};

class GraphicsProvider {
 public:
  virtual ~GraphicsProvider() = default;
  virtual std::unique_ptr<ImmediateDrawer> CreateImmediateDrawer() = 0;
};

}  // namespace quor::ui
