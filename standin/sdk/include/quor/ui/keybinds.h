// Named key binds. UI thread only.
#pragma once

#include <quor/ui/window.h>

#include <functional>
#include <string_view>

namespace quor::ui {

// Replaces a bind of the same name.
void RegisterBind(std::string_view name, std::string_view default_key, std::string_view description,
                  std::function<void()> action);
void UnregisterBind(std::string_view name);
// Runs the bind of a pressed key, unless the press is a repeat, and marks the event as handled.
bool ProcessKeyEvent(KeyEvent& event);

}  // namespace quor::ui
