/*
 * Wraps the Windows message box, the file picker and Explorer for callers that work in UTF-8,
 * converting to and from wide text at the border. PickPath uses COM, so the calling thread must
 * have initialized it.
 */
#include "launcher/ui/win32/dialogs.h"

#include <shellapi.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <array>
#include <span>

#include "support/text.h"

namespace loader {
namespace {

using Microsoft::WRL::ComPtr;

constexpr std::array<COMDLG_FILTERSPEC, 2> kFileTypes = {{
    {L"Disc images (*.iso)", L"*.iso"},
    {L"All files", L"*.*"},
}};

void Configure(IFileOpenDialog& dialog, PickKind kind) {
  FILEOPENDIALOGOPTIONS options = 0;
  dialog.GetOptions(&options);
  // Adds to the dialog's default options rather than replacing them. Forcing the file system rules
  // out items that have no path, which GetDisplayName could not name.
  options |= FOS_FORCEFILESYSTEM;
  if (kind == PickKind::kFolder) options |= FOS_PICKFOLDERS;
  dialog.SetOptions(options);
  if (kind == PickKind::kFolder) return;
  // A disc image gets both filters with *.iso first, and so preselected; other files get only the
  // last, "All files".
  const auto types = std::span(kFileTypes).last(kind == PickKind::kDiscImage ? 2 : 1);
  dialog.SetFileTypes(static_cast<UINT>(types.size()), types.data());
}

}  // namespace

bool ShowMessage(HWND owner, const std::string& text, const wchar_t* title, UINT flags) {
  // True only for a Yes button, so a box with just OK returns false.
  return MessageBoxW(owner, sarn::ToWide(text).c_str(), title, flags) == IDYES;
}

std::optional<std::string> PickPath(HWND owner, PickKind kind) {
  ComPtr<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(dialog.GetAddressOf())))) {
    return std::nullopt;
  }
  Configure(*dialog.Get(), kind);
  ComPtr<IShellItem> item;
  wchar_t* name = nullptr;
  // Cancelling makes Show fail too, so the caller cannot tell a cancel from an error.
  if (FAILED(dialog->Show(owner)) || FAILED(dialog->GetResult(item.GetAddressOf())) ||
      FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name))) {
    return std::nullopt;
  }
  std::string path = sarn::ToUtf8(name);
  // The shell allocated the name and leaves it to the caller to free, which has to wait until it
  // has been copied.
  CoTaskMemFree(name);
  return path;
}

void ShowInExplorer(HWND owner, const std::filesystem::path& file) {
  // The quotes keep a path with spaces or commas in one piece. "/select," opens the folder with
  // the file highlighted instead of opening the file.
  const std::wstring parameters = L"/select,\"" + file.native() + L"\"";
  ShellExecuteW(owner, nullptr, L"explorer.exe", parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

}  // namespace loader
