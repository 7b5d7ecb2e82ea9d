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

// Notepad's "Unicode". Without a byte-order mark the NUL bytes tell the byte order: ASCII leads.
std::string DecodeUtf16(std::string_view stored) {
  bool big_endian = stored.starts_with('\0');
  if (stored.starts_with("\xFF\xFE") || stored.starts_with("\xFE\xFF")) {
    big_endian = stored[0] == '\xFE';
    stored.remove_prefix(2);
  }
  std::vector<char16_t> units;
  for (size_t at = 0; at + 1 < stored.size(); at += 2) {
    const auto first = static_cast<uint8_t>(stored[at]);
    const auto second = static_cast<uint8_t>(stored[at + 1]);
    units.push_back(static_cast<char16_t>(big_endian ? first << 8 | second : second << 8 | first));
  }
  std::wstring wide;
  for (size_t at = 0; at < units.size(); ++at) {
    const bool pair = at + 1 < units.size() && units[at] >= 0xD800 && units[at] < 0xDC00 &&
                      units[at + 1] >= 0xDC00 && units[at + 1] < 0xE000;
    if (sizeof(wchar_t) == 2 || !pair) {
      wide.push_back(static_cast<wchar_t>(units[at]));
    } else {
      wide.push_back(
          static_cast<wchar_t>(0x10000 + ((units[at] - 0xD800) << 10) + (units[at + 1] - 0xDC00)));
      ++at;
    }
  }
  return sarn::ToUtf8(wide);
}

// Without a byte-order mark: ASCII leads in every line of paths, so UTF-16 has more NUL bytes
// than line feeds, where a NUL in text of one byte per character is damage.
bool LooksLikeUtf16(std::string_view stored) {
  return std::ranges::count(stored, '\0') > std::ranges::count(stored, '\n');
}

std::string Decode(std::string_view stored) {
  if (stored.starts_with(kByteOrderMark)) return std::string(stored.substr(kByteOrderMark.size()));
  if (stored.starts_with("\xFF\xFE") || stored.starts_with("\xFE\xFF") || LooksLikeUtf16(stored)) {
    return DecodeUtf16(stored);
  }
  const std::span<const uint8_t> latin1 = sarn::AsBytes(stored);
  return sarn::ToUtf8(std::wstring(latin1.begin(), latin1.end()));
}

std::string Encode(const std::string& text) {
  const std::wstring wide = sarn::ToWide(text);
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
  const std::string text = Decode(sarn::ReadFileText(LauncherIniPath(root)).value_or(""));
  const std::vector<std::string_view> lines = sarn::SplitLines(text);
  PickTexts texts;
  std::copy_n(lines.begin(), std::min(lines.size(), texts.size()), texts.begin());
  return texts;
}

void SaveLauncherIni(const std::filesystem::path& root, const PickTexts& texts) {
  std::string text;
  for (const std::string& line : texts) text += line + "\r\n";
  sarn::WriteFileText(LauncherIniPath(root), Encode(text));
}

}  // namespace loader
