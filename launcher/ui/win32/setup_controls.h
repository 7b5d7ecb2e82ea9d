#pragma once

#include <windows.h>

#include <string>

namespace loader {

// The first three each start a run of ids, one for every path row.
enum ControlId : int {
  kPathEdit = 100,
  kFileButton = 110,
  kFolderButton = 120,
  kInstallButton = 200,
  kPlayButton = 201,
  kCancelButton = 202,
  kProgressBar = 203,
  kStatusLine = 204,
  kLogEdit = 205,
  kIphoneButton = 206,
  kAndroidButton = 207,
};

// What the setup window shows. It knows the layout and nothing of the jobs. UI thread only.
class SetupControls {
 public:
  static constexpr SIZE kClientSize = {740, 548};
  static constexpr int kRows = 3;

  // Creates the controls as children of the window.
  explicit SetupControls(HWND window);

  static std::string RowLabel(int row);
  static bool IsDiscRow(int row) { return row < 2; }

  std::string PathText(int row) const;
  void SetPathText(int row, const std::string& text);

  void SetBusy(bool busy, bool installed);
  void SetStatus(const std::string& text);
  void SetProgress(int permille);
  void ClearLog();
  void AppendLogLine(const std::string& line);
  void FocusPlay();

 private:
  HWND Item(int id) const { return GetDlgItem(window_, id); }

  HWND window_;
};

}  // namespace loader
