/*
 * Builds the child controls of the setup window from one table and afterwards finds them again by
 * id. The controls themselves hold the state: paths, status and log are kept in the child windows,
 * not in members. Text is UTF-8 on the caller's side and is converted to or from UTF-16 here.
 */
#include "launcher/ui/win32/setup_controls.h"

#include <commctrl.h>

#include <array>
#include <vector>

#include "launcher/run/text_file.h"
#include "launcher/ui/win32/window_ui.h"
#include "support/text.h"

namespace loader {
namespace {

// Shared by the fixed texts, which are not looked up again after creation.
constexpr int kNoId = 0;
constexpr int kFirstRowTop = 72;
// The rows start at 72, 130 and 188. The lowest button of the last one ends at 188 + 19 + 26 =
// 233, above the buttons at 250, so a fourth row would need those moved.
constexpr int kRowHeight = 58;
// In UTF-16 units, without the terminating null.
constexpr size_t kMaxPathLength = 2047;

constexpr const wchar_t* kIntroduction =
    L"Point setup at your own copy of the game: both Xbox 360 discs and Title Update 27. Setup "
    L"copies the game data here, recompiles the game executable on this PC and checks every file. "
    L"Nothing is downloaded and nothing is sent anywhere. It needs about 17 GB and 15-30 minutes.";

struct Row {
  const wchar_t* label;
  const wchar_t* hint;
};

constexpr std::array<Row, SetupControls::kRows> kRowTexts = {{
    {L"Disc 1 (Install)", L"ISO image or extracted folder"},
    {L"Disc 2 (Play)", L"ISO image or extracted folder"},
    {L"Title Update 27",
     L"the TU file (e.g. tu00000009_00000000) or a folder with default.xexp + update.pqz"},
}};

struct Control {
  const wchar_t* window_class;
  int x, y, width, height;
  int id;
  DWORD style;
  const wchar_t* text;
};

// In the order in which the Tab key visits them.
std::vector<Control> Layout() {
  constexpr DWORD kEditStyle = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
  // Without WS_TABSTOP, so the Tab key passes over the log.
  constexpr DWORD kLogStyle = WS_BORDER | WS_VSCROLL | ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE;
  // clang-format off
  std::vector<Control> controls = {{WC_STATICW, 16, 12, 708, 48, kNoId, 0, kIntroduction}};
  for (int row = 0; row < SetupControls::kRows; ++row) {
    const int y = kFirstRowTop + row * kRowHeight;
    // Row 2 gets the ids 102, 112 and 122. The runs start ten apart, so an eleventh row would
    // collide with the ids of the next run.
    controls.insert(controls.end(), {
        {WC_STATICW,  16, y,      200, 18, kNoId,               0,              kRowTexts[row].label},
        {WC_STATICW, 216, y,      508, 18, kNoId,               SS_ENDELLIPSIS, kRowTexts[row].hint},
        {WC_EDITW,    16, y + 20, 520, 24, kPathEdit + row,     kEditStyle,     L""},
        {WC_BUTTONW, 544, y + 19,  84, 26, kFileButton + row,   WS_TABSTOP,     L"File..."},
        {WC_BUTTONW, 636, y + 19,  88, 26, kFolderButton + row, WS_TABSTOP,     L"Folder..."},
    });
  }
  controls.insert(controls.end(), {
      {WC_BUTTONW,       16, 250, 120,  30, kInstallButton, WS_TABSTOP | BS_DEFPUSHBUTTON, L"Install"},
      {WC_BUTTONW,      144, 250, 100,  30, kCancelButton,  WS_TABSTOP,     L"Cancel"},
      {WC_BUTTONW,      252, 250, 150,  30, kIphoneButton,  WS_TABSTOP,     L"Build for iPhone"},
      {WC_BUTTONW,      410, 250, 160,  30, kAndroidButton, WS_TABSTOP,     L"Build for Android"},
      {WC_BUTTONW,      604, 250, 120,  30, kPlayButton,    WS_TABSTOP,     L"Play"},
      {WC_STATICW,       16, 292, 708,  18, kStatusLine,    SS_ENDELLIPSIS, L""},
      {PROGRESS_CLASSW,  16, 314, 708,  18, kProgressBar,   0,              L""},
      {WC_EDITW,         16, 342, 708, 190, kLogEdit,       kLogStyle,      L""},
  });
  // clang-format on
  return controls;
}

// It lives as long as the process.
HFONT CreateMessageFont() {
  NONCLIENTMETRICSW metrics{};
  // Windows reads the size to tell which layout of the structure it is given, and the call fails
  // without it.
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

}  // namespace

SetupControls::SetupControls(HWND window) : window_(window) {
  HFONT font = CreateMessageFont();
  for (const Control& control : Layout()) {
    // For a child window the menu argument carries the control's id, which Item() searches for
    // later.
    HWND child = CreateWindowExW(
        0, control.window_class, control.text, WS_CHILD | WS_VISIBLE | control.style, control.x,
        control.y, control.width, control.height, window,
        reinterpret_cast<HMENU>(INT_PTR{control.id}), GetModuleHandleW(nullptr), nullptr);
    // A new control draws with the old system font until it is given another.
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  SendMessageW(Item(kProgressBar), PBM_SETRANGE32, 0, kProgressSteps);
  // An edit control otherwise stops taking text at about 30,000 characters.
  SendMessageW(Item(kLogEdit), EM_SETLIMITTEXT, 0, 0);
}

std::string SetupControls::RowLabel(int row) { return sarn::ToUtf8(kRowTexts[row].label); }

// The size passed includes the null, so longer text is cut to 2047 units. An empty field gives an
// empty string.
std::string SetupControls::PathText(int row) const {
  std::array<wchar_t, kMaxPathLength + 1> text{};
  GetWindowTextW(Item(kPathEdit + row), text.data(), static_cast<int>(text.size()));
  return sarn::ToUtf8(text.data());
}

void SetupControls::SetPathText(int row, const std::string& text) {
  SetWindowTextW(Item(kPathEdit + row), sarn::ToWide(text).c_str());
}

// While busy, Cancel alone is enabled. When idle, the path rows and Install are enabled, and the
// phone builds and Play join them once the game is installed.
void SetupControls::SetBusy(bool busy, bool installed) {
  for (int row = 0; row < kRows; ++row) {
    for (const int first : {kPathEdit, kFileButton, kFolderButton}) {
      EnableWindow(Item(first + row), !busy);
    }
  }
  EnableWindow(Item(kInstallButton), !busy);
  for (const int id : {kIphoneButton, kAndroidButton, kPlayButton}) {
    EnableWindow(Item(id), !busy && installed);
  }
  EnableWindow(Item(kCancelButton), busy);
}

void SetupControls::SetStatus(const std::string& text) {
  SetWindowTextW(Item(kStatusLine), sarn::ToWide(text).c_str());
}

void SetupControls::SetProgress(int permille) {
  SendMessageW(Item(kProgressBar), PBM_SETPOS, permille, 0);
}

void SetupControls::ClearLog() { SetWindowTextW(Item(kLogEdit), L""); }

void SetupControls::AppendLogLine(const std::string& line) {
  HWND log = Item(kLogEdit);
  const int end = GetWindowTextLengthW(log);
  const std::wstring text = sarn::ToWide(AsLine(line));
  // Selects the empty range behind the last character, so that the replacement below inserts there
  // and the earlier text stays. This works on a read-only edit too, and FALSE keeps the insertion
  // out of the undo buffer.
  SendMessageW(log, EM_SETSEL, end, end);
  SendMessageW(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

// Call SetBusy(false, true) first: a disabled button cannot take keyboard input.
void SetupControls::FocusPlay() { SetFocus(Item(kPlayButton)); }

}  // namespace loader
