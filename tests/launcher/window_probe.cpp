// Prints the controls of the window whose title is the argument, one a line:
// "<id> <enabled> <text>", with "|" for line ends and the position as a progress bar's text.
// With a second argument it asks the window to close, as the task bar does.
#include <windows.h>
// Needs windows.h.
#include <commctrl.h>

#include <algorithm>
#include <cstdio>

#include "support/text.h"

namespace {

std::wstring TextOf(HWND control) {
  wchar_t name[64] = {};
  GetClassNameW(control, name, std::size(name));
  if (std::wstring_view(name) == PROGRESS_CLASSW) {
    return std::to_wstring(SendMessageW(control, PBM_GETPOS, 0, 0));
  }
  std::wstring text(1 << 16, L'\0');
  text.resize(
      SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  std::erase(text, L'\r');
  std::ranges::replace(text, L'\n', L'|');
  return text;
}

}  // namespace

int wmain(int count, wchar_t** arguments) {
  HWND window = count >= 2 ? FindWindowW(nullptr, arguments[1]) : nullptr;
  if (!window) return 1;
  if (count == 3) return !PostMessageW(window, WM_CLOSE, 0, 0);
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    std::printf("%d %d %s\n", GetDlgCtrlID(child), IsWindowEnabled(child),
                sarn::ToUtf8(TextOf(child)).c_str());
  }
  return 0;
}
