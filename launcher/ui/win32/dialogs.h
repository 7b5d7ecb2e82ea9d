#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

namespace loader {

// A message box with the given MB_ flags. True when Yes was pressed.
bool ShowMessage(HWND owner, const std::string& text, const wchar_t* title, UINT flags);

// The two below need COM on the calling thread.

enum class PickKind { kDiscImage, kAnyFile, kFolder };
// The common file dialog. Empty when nothing was picked.
std::optional<std::string> PickPath(HWND owner, PickKind kind);

void ShowInExplorer(HWND owner, const std::filesystem::path& file);

}  // namespace loader
