/*
 * Loads and saves the three picks as lines of text. Loading decodes the whole file to UTF-8 before
 * splitting it, and saving joins the lines before choosing one encoding for all of them.
 */
#include "launcher/ui/launcher_ini.h"

#include <algorithm>

#include "launcher/run/folders.h"
#include "support/bytes.h"
#include "support/files.h"
#include "support/text.h"

namespace loader {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::filesystem::path LauncherIniPath(const std::filesystem::path& root) {
  return Folders::At(root).Data() / "launcher.ini";
}

// A file without a mark is ISO 8859-1. An editor may put a second mark in front of the first.
std::string Decode(std::string_view stored) {
  if (std::optional<std::string> marked = sarn::DecodeMarkedText(stored)) {
    // The loop also copes with several leftover marks; one that stayed would become part of the
    // Disc 1 path.
    std::string_view text = *marked;
    while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    return std::string(text);
  }
  // ISO 8859-1 bytes equal their code points, so widening each one decodes it: 0xE9 becomes
  // U+00E9.
  const std::span<const uint8_t> latin1 = sarn::AsBytes(stored);
  return sarn::ToUtf8(std::wstring(latin1.begin(), latin1.end()));
}

std::string Encode(const std::string& text) {
  const std::wstring wide = sarn::ToWide(text);
  // One character above 0xFF, such as U+0142, switches the whole file to UTF-8. Otherwise each
  // character fits in a single byte.
  if (std::ranges::any_of(wide, [](wchar_t c) { return c > 0xFF; })) {
    return std::string(kByteOrderMark) + text;
  }
  return {wide.begin(), wide.end()};
}

}  // namespace

Picks ToPicks(const PickTexts& texts) {
  return {sarn::PathFromUtf8(texts[0]), sarn::PathFromUtf8(texts[1]), sarn::PathFromUtf8(texts[2])};
}

PickTexts LoadLauncherIni(const std::filesystem::path& root) {
  // A file that cannot be read counts as empty. `text` has to outlive `lines`, which holds views.
  const std::string text = Decode(sarn::ReadFileText(LauncherIniPath(root)).value_or(""));
  const std::vector<std::string_view> lines = sarn::SplitLines(text);
  PickTexts texts;
  // Lines after the third are ignored, and texts without a line stay empty.
  std::copy_n(lines.begin(), std::min(lines.size(), texts.size()), texts.begin());
  return texts;
}

void SaveLauncherIni(const std::filesystem::path& root, const PickTexts& texts) {
  std::string text;
  for (const std::string& line : texts) text += line + "\r\n";
  sarn::WriteFileText(LauncherIniPath(root), Encode(text));
}

}  // namespace loader
