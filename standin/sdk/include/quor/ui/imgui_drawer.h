// The run time's own Dear ImGui context and the dialogs in it. UI thread only.
//
// Dear ImGui lives in the run-time library. Its current context is thread-local, so another thread
// can work with a context of its own.
#pragma once

#include <quor/ui/presenter.h>
#include <quor/ui/window.h>

#include <functional>
#include <vector>

struct ImFontAtlas;
struct ImGuiContext;
struct ImGuiIO;
struct ImGuiStyle;

namespace quor::ui {

class ImGuiDrawer;

struct Style {
  float overlay_opacity = 0.85f;
};

// Drawn every frame for as long as it exists. Must not outlive its drawer.
class ImGuiDialog {
 public:
  explicit ImGuiDialog(ImGuiDrawer* drawer);
  ImGuiDialog(const ImGuiDialog&) = delete;
  ImGuiDialog& operator=(const ImGuiDialog&) = delete;
  virtual ~ImGuiDialog();

  virtual void OnDraw(ImGuiIO& io) = 0;

 private:
  ImGuiDrawer* drawer_;
};

class ImGuiDrawer final : public UIDrawer, private WindowInputListener {
 public:
  ImGuiDrawer(Window* window, size_t z_order, const std::function<void(ImFontAtlas*)>& set_up_fonts,
              const std::function<void(ImGuiStyle&, Style&)>& set_up_style);
  ~ImGuiDrawer() override;

  void SetPresenter(Presenter* presenter);
  void SetImmediateDrawer(ImmediateDrawer* drawer) { immediate_drawer_ = drawer; }
  ImGuiIO& GetIO();

  void Draw() override;

 private:
  friend class ImGuiDialog;

  void OnMouseDown(MouseEvent& event) override;
  void OnMouseMove(MouseEvent& event) override;
  void OnMouseUp(MouseEvent& event) override;
  void OnMouseWheel(MouseEvent& event) override;

  Window* window_;
  ImGuiContext* context_;
  Presenter* presenter_ = nullptr;
  ImmediateDrawer* immediate_drawer_ = nullptr;
  std::vector<ImGuiDialog*> dialogs_;
};

}  // namespace quor::ui
