/*
 * Draws the settings window from the current cvar values and writes back what the player changes.
 * BuildSettingsWindow() makes a Contents for one frame; its sections read a cvar into a local,
 * hand that to an ImGui widget and call Set() when the widget reports an edit. Each write ends in
 * SetText(), whose flag reaches the caller as `changed`.
 */
#include "native/menu/settings_window.h"

#include <imgui.h>
#include <quor/cvar.h>

#include <array>
#include <cstdlib>
#include <string>

#include "native/menu/settings_file.h"

namespace sarn::native::menu {
namespace {

constexpr int kLowGpuLagMs = 4;
constexpr int kTestedGpuLagMs = 6;

struct Preset {
  bool async_pipelines;
  int gpu_lag_ms;
  int fps_limit;
  bool vsync;
};
constexpr Preset kBestImage{false, kTestedGpuLagMs, 30, true};
constexpr Preset kMaxPerformance{true, kLowGpuLagMs, 0, false};

// Indexed by combo item, in step with the first three labels; 0 stands for no limit. The fourth
// label has no value here, so kCustomItem must not be used as an index.
constexpr std::array<int, 3> kFpsLimits = {30, 60, 0};
constexpr std::array<const char*, 4> kFpsLimitLabels = {"30 (the game's own limiter)", "60",
                                                        "Uncapped", "Custom (command line)"};
constexpr int kUncappedItem = 2;
constexpr int kCustomItem = 3;

// Maps a limit to its combo item: 30 gives 0, 60 gives 1, zero or a negative number gives 2, and a
// value that is not offered, such as 45, gives 3.
int FpsLimitItem(int limit) {
  if (limit <= 0) return kUncappedItem;
  for (int item = 0; item < kUncappedItem; ++item) {
    if (kFpsLimits[item] == limit) return item;
  }
  return kCustomItem;
}

// Text that does not start with a number reads as 0, which the frame rate combo shows as uncapped.
int IntegerSetting(const char* name) { return std::atoi(quor::cvar::GetFlagByName(name).c_str()); }

// Refers to the widget submitted last, so it has to be called straight after that widget.
void Tooltip(const char* text) {
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

class Contents {
 public:
  explicit Contents(float scale) : scale_(scale) {}

  bool changed() const { return changed_; }

  void Build(uint32_t fps, double ms_per_frame) {
    ImGui::Text("%u fps  (%.1f ms per frame)", fps, ms_per_frame);
    ImGui::Separator();
    Presets();
    ImGui::Separator();
    FrameRate();
    ImGui::Separator();
    Accuracy();
    ImGui::Separator();
    Textures();
    ImGui::Separator();
    Controls();
  }

 private:
  void Presets() {
    ImGui::TextUnformatted("Preset");
    if (ImGui::Button("Best image")) Apply(kBestImage);
    ImGui::SameLine();
    if (ImGui::Button("Max performance")) Apply(kMaxPerformance);
    ImGui::TextDisabled("Compare the fps above after switching.");
  }

  void FrameRate() {
    int item = FpsLimitItem(IntegerSetting(kFpsLimit));
    // The custom entry is listed only while it is the current one: a limit of 45 offers four
    // items, a limit of 60 only three.
    const int offered = item == kCustomItem ? kCustomItem + 1 : kCustomItem;
    ImGui::SetNextItemWidth(260 * scale_);
    // Picking the custom entry again leaves the cvar alone, as there is no number to store for it.
    if (ImGui::Combo("Frame rate limit", &item, kFpsLimitLabels.data(), offered) &&
        item != kCustomItem) {
      Set(kFpsLimit, kFpsLimits[item]);
    }
    Checkbox("VSync", kVsync,
             "Wait for the display refresh: no tearing, fps capped at the refresh rate.");
    Checkbox("FPS counter", kFpsCounter, "Frames per second in the top-left corner.");
  }

  void Accuracy() {
    ImGui::TextUnformatted("Accuracy");
    Checkbox("Per-pixel sun shadows", kPerPixelShadows,
             "On: every screen tile computes sun shadows per pixel (no blocky shadows or car "
             "reflections).\n"
             "Off: the game's own per-tile shortcut, which goes blocky on this renderer (gray "
             "16x16 blocks).");
    Checkbox(
        "Compile new effects in the background", kAsyncPipelines,
        "On: no hitch when a new effect first appears; it is skipped for a frame or two instead.\n"
        "Off: it is drawn from its first frame, with a short hitch while it is built.");
    bool low_latency = IntegerSetting(kGpuLag) < kTestedGpuLagMs;
    if (ImGui::Checkbox("Low GPU latency", &low_latency)) {
      Set(kGpuLag, low_latency ? kLowGpuLagMs : kTestedGpuLagMs);
    }
    Tooltip(
        "On: the emulated GPU trails the game by 2 ms instead of 6 (about 20% more fps).\n"
        "Off: the tested setting; with On, watch foliage and distant meshes while driving.");
  }

  void Textures() {
    ImGui::TextUnformatted("Textures");
    Checkbox("Exact texture checks", kExactCache,
             "On: every texture is fully re-checked each frame: no stale gray blocks, but more CPU "
             "time.\n"
             "Off: large textures are spot-checked between full checks (faster).");
    int frames = IntegerSetting(kTextureRecheck);
    ImGui::SetNextItemWidth(200 * scale_);
    // Showing a value does not rewrite it: a cvar set to 60 elsewhere keeps that number until the
    // player edits the slider.
    if (ImGui::SliderInt("Full re-check every N frames", &frames, 1, 30)) {
      Set(kTextureRecheck, frames);
    }
    Tooltip("Lower: textures the game streams in show up sooner (fewer gray blocks), more CPU.");
  }

  void Controls() {
    Checkbox("Touch controls", kTouchControls,
             "The on-screen gamepad (hidden while a controller is connected).");
    // The line is wider than the window.
    ImGui::PushTextWrapPos();
    ImGui::TextDisabled(
        "Controller: RB + Back opens/closes this menu; D-pad + A to change, B to close.");
    ImGui::PopTextWrapPos();
  }

  // The box is ticked only when the cvar's text is exactly "true", which is the form Set() writes;
  // other text shows as unticked.
  void Checkbox(const char* label, const char* setting, const char* tooltip) {
    bool ticked = quor::cvar::GetFlagByName(setting) == "true";
    if (ImGui::Checkbox(label, &ticked)) Set(setting, ticked);
    Tooltip(tooltip);
  }

  // Writes all five settings even if they already hold these values, so choosing a preset always
  // counts as a change. Settings outside the preset, such as the texture checks, keep their
  // values.
  void Apply(const Preset& preset) {
    Set(kPerPixelShadows, true);
    Set(kAsyncPipelines, preset.async_pipelines);
    Set(kGpuLag, preset.gpu_lag_ms);
    Set(kFpsLimit, preset.fps_limit);
    Set(kVsync, preset.vsync);
  }

  void Set(const char* setting, bool value) { SetText(setting, value ? "true" : "false"); }
  void Set(const char* setting, int value) { SetText(setting, std::to_string(value)); }
  void SetText(const char* setting, std::string_view value) {
    quor::cvar::SetFlagByName(setting, value);
    changed_ = true;
  }

  const float scale_;
  // Never cleared, because a Contents lives for a single frame and the flag covers that frame
  // alone.
  bool changed_ = false;
};

}  // namespace

SettingsWindowResult BuildSettingsWindow(float scale, uint32_t fps, double ms_per_frame) {
  constexpr float kFitContents = 0;
  // With FirstUseEver, position and size apply only while ImGui remembers none for this window, so
  // one that the player has moved stays put. The zero height lets ImGui fit the window to its
  // contents.
  ImGui::SetNextWindowPos({40 * scale, 40 * scale}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({520 * scale, kFitContents}, ImGuiCond_FirstUseEver);
  // ImGui clears this when the close button is clicked. It starts as true on each call, so the
  // window returns in the next frame unless the caller stops building it.
  bool open = true;
  Contents contents(scale);
  if (ImGui::Begin("Settings (Esc / B to close)", &open, ImGuiWindowFlags_NoCollapse)) {
    contents.Build(fps, ms_per_frame);
  }
  // ImGui wants End() after each Begin(), even one that returned false; leaving it out would
  // unbalance its window stack.
  ImGui::End();
  return {.changed = contents.changed(), .closed = !open};
}

}  // namespace sarn::native::menu
