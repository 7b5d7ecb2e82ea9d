/*
 * Draws a list of dialogs over a window with Dear ImGui and feeds it the window's mouse events.
 * Dialogs enter the drawer's list when constructed and leave it when destroyed, and Draw calls
 * them in that order between NewFrame and Render. GetIO also selects the drawer's context for the
 * calling thread, so it has to come before other Dear ImGui calls.
 */
#include <imgui.h>
#include <quor/cvar.h>
#include <quor/ui/dialogs.h>
#include <quor/ui/imgui_drawer.h>

#include "support/text.h"

namespace quor::ui {
namespace {

// Dear ImGui wants End whether or not Begin found the window visible.
class ScopedWindow {
 public:
  explicit ScopedWindow(const char* title) {
    // Applies only when the window first appears, so a window the user has moved or resized stays
    // that way.
    ImGui::SetNextWindowPos({40, 40}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({600, 400}, ImGuiCond_FirstUseEver);
    ImGui::Begin(title);
  }
  ~ScopedWindow() { ImGui::End(); }
};

}  // namespace

// The drawer keeps a plain pointer and the destructor uses drawer_ again, so the drawer must
// outlive its dialogs.
ImGuiDialog::ImGuiDialog(ImGuiDrawer* drawer) : drawer_(drawer) {
  drawer_->dialogs_.push_back(this);
}

ImGuiDialog::~ImGuiDialog() { std::erase(drawer_->dialogs_, this); }

ImGuiDrawer::ImGuiDrawer(Window* window, size_t z_order,
                         const std::function<void(ImFontAtlas*)>& set_up_fonts,
                         const std::function<void(ImGuiStyle&, Style&)>& set_up_style)
    : window_(window), context_(ImGui::CreateContext()) {
  ImGuiIO& io = GetIO();
  // Turns off the settings file, so window positions last only as long as the context.
  io.IniFilename = nullptr;
  set_up_fonts(io.Fonts);
  // The atlas can be built only after the callback has added its fonts.
  io.Fonts->Build();
  Style style;
  set_up_style(ImGui::GetStyle(), style);
  // Comes after the callback and so replaces any Alpha it wrote into the ImGuiStyle.
  ImGui::GetStyle().Alpha = style.overlay_opacity;
  // Done last, when the context is ready for input events.
  window_->AddInputListener(this, z_order);
}

ImGuiDrawer::~ImGuiDrawer() {
  // The presenter and the window hold pointers to this drawer, so both let go before the context
  // is destroyed.
  SetPresenter(nullptr);
  window_->RemoveInputListener(this);
  ImGui::DestroyContext(context_);
}

void ImGuiDrawer::SetPresenter(Presenter* presenter) {
  // The old presenter must forget the drawer before the new one gets it. Null just detaches.
  if (presenter_) presenter_->SetUIDrawer(nullptr);
  presenter_ = presenter;
  if (presenter_) presenter_->SetUIDrawer(this);
}

ImGuiIO& ImGuiDrawer::GetIO() {
  // The current context is thread-local, so a thread that never came through here has none.
  ImGui::SetCurrentContext(context_);
  return ImGui::GetIO();
}

void ImGuiDrawer::Draw() {
  ImGuiIO& io = GetIO();
  // Read for every frame, so a resize needs no handling of its own.
  io.DisplaySize = {static_cast<float>(window_->physical_width()),
                    static_cast<float>(window_->physical_height())};
  ImGui::NewFrame();
  // OnDraw must not create or destroy dialogs, since that changes the vector during the loop.
  for (ImGuiDialog* dialog : dialogs_) dialog->OnDraw(io);
  ImGui::Render();
  if (immediate_drawer_) immediate_drawer_->Draw(*ImGui::GetDrawData());
}

// ToMouseEvent numbers the buttons as Dear ImGui does: left 0, right 1, others 2. None of these
// handlers marks the event as handled, so later listeners get it too.
void ImGuiDrawer::OnMouseDown(MouseEvent& event) { GetIO().MouseDown[event.button] = true; }

void ImGuiDrawer::OnMouseUp(MouseEvent& event) { GetIO().MouseDown[event.button] = false; }

void ImGuiDrawer::OnMouseMove(MouseEvent& event) { GetIO().MousePos = {event.x, event.y}; }

// Adds up, because several wheel events can arrive before the next frame consumes them.
void ImGuiDrawer::OnMouseWheel(MouseEvent& event) { GetIO().MouseWheel += event.scroll; }

void DebugOverlayDialog::OnDraw(ImGuiIO&) {
  const ScopedWindow window("Debug");
  // Without a source the overlay shows zeros.
  const FrameStats stats = source_ ? source_() : FrameStats{};
  ImGui::Text("%.1f fps, %.2f ms", stats.frames_per_second, stats.frame_milliseconds);
}

void ConsoleDialog::OnDraw(ImGuiIO&) {
  const ScopedWindow window("Console");
  for (const LogHistory::Entry& entry : history_->Entries()) {
    // Log lines may contain percent signs, which ImGui::Text would take for a format.
    ImGui::TextUnformatted(entry.line.c_str());
  }
}

void SettingsDialog::OnDraw(ImGuiIO&) {
  const ScopedWindow window("Settings");
  ImGui::TextUnformatted(sarn::PathToUtf8(config_file_).c_str());
  for (const cvar::FlagEntry& flag : cvar::ListFlags()) {
    // Lists only visible settings that can change while the program runs.
    if (flag.hidden || flag.lifecycle != cvar::Lifecycle::kHotReload) continue;
    ImGui::Text("%s = %s", flag.name.c_str(), cvar::GetFlagByName(flag.name).c_str());
  }
}

void AchievementsOverlayDialog::OnDraw(ImGuiIO&) {
  const ScopedWindow window("Achievements");
  for (const system::AchievementEvent& event : achievements_->Unlocked()) {
    ImGui::TextUnformatted(event.title.c_str());
  }
}

void AchievementToastDialog::Push(const system::AchievementEvent& event) {
  const std::lock_guard lock(mutex_);
  title_ = event.title;
  // A new achievement replaces the one on show and starts the five seconds afresh; there is no
  // queue.
  shown_until_ = std::chrono::steady_clock::now() + std::chrono::seconds(5);
}

void AchievementToastDialog::OnDraw(ImGuiIO&) {
  const std::lock_guard lock(mutex_);
  if (std::chrono::steady_clock::now() >= shown_until_) return;
  // The foreground list lies above all windows and needs no window of its own.
  ImGui::GetForegroundDrawList()->AddText({16, 16}, IM_COL32_WHITE, title_.c_str());
}

}  // namespace quor::ui
