/*
 * Binds one key to each of four dialogs; a press destroys an open dialog or creates a fresh one
 * from the stored sources. Each toggle and each draw recompute one shared atomic flag, which the
 * input callback reads without touching this object.
 */
#include "sdk_app/overlays.h"

#include <imgui.h>
#include <quor/ui/keybinds.h>

namespace quor {

template <typename Dialog, typename Create>
void Overlays::Bind(const char* name, const char* key, const char* description,
                    std::unique_ptr<Dialog>& dialog, const Create& create) {
  // Keeps only the pointer, so the name must outlive this object; the callers pass literals.
  binds_.push_back(name);
  ui::RegisterBind(name, key, description, [this, &dialog, create] {
    dialog = dialog ? nullptr : create();
    // There may be no further frame to do this.
    OnDraw(drawer_.GetIO());
  });
}

Overlays::Overlays(ui::ImGuiDrawer& drawer, Sources sources)
    : ImGuiDialog(&drawer), drawer_(drawer), sources_(std::move(sources)) {
  Bind("bind_debug_overlay", "F3", "Toggle debug overlay", debug_,
       [this] { return std::make_unique<ui::DebugOverlayDialog>(&drawer_, sources_.frame_stats); });
  Bind("bind_console", "Backtick", "Toggle console overlay", console_,
       [this] { return std::make_unique<ui::ConsoleDialog>(&drawer_, sources_.log); });
  Bind("bind_settings", "F4", "Toggle settings overlay", settings_,
       [this] { return std::make_unique<ui::SettingsDialog>(&drawer_, sources_.config_file); });
  Bind("bind_achievements", "F7", "Toggle achievements overlay", achievements_,
       sources_.create_achievements);
}

Overlays::~Overlays() {
  // The bound functions refer to this object and its dialogs, so they go before the members do.
  for (const char* name : binds_) ui::UnregisterBind(name);
}

void Overlays::SetFrameStats(ui::DebugOverlayDialog::StatsSource source) {
  sources_.frame_stats = std::move(source);
  // A dialog opened later reads the stored source; an open one has to be told.
  if (debug_) debug_->SetStatsSource(sources_.frame_stats);
}

std::function<bool()> Overlays::InputActiveCallback() const {
  return [active = input_active_] { return active->load(); };
}

void Overlays::OnDraw(ImGuiIO& io) {
  const bool any_open = debug_ || console_ || settings_ || achievements_;
  *input_active_ = !(any_open && io.WantCaptureMouse);
}

}  // namespace quor
