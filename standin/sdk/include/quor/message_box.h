#pragma once

#include <string_view>

namespace quor {

enum class SimpleMessageBoxType { kHelp, kWarning, kError };

// Writes the text to standard error and, unless the cvar `headless` is on, shows it and waits.
void ShowSimpleMessageBox(SimpleMessageBoxType type, std::string_view text);

}  // namespace quor
