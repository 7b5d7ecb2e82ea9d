// Compiled into Dear ImGui: the UI thread and the render thread each have a current context.
#pragma once

struct ImGuiContext;

namespace quor::ui {
inline thread_local ImGuiContext* g_current_imgui_context = nullptr;
}

#define GImGui quor::ui::g_current_imgui_context
