/*
 * Converts text between UTF-8, UTF-16 and the system's wide strings, and cuts and cleans byte
 * strings. Conversions go by code point: TakeCodePoint() removes at least one unit from the front
 * of a view, so the loops end on any input, and Append() writes the point in the other encoding.
 * Malformed sequences become U+FFFD instead of raising an error. Trim(), Split() and SplitLines()
 * return views into the caller's text, which must outlive them.
 */
#include "support/text.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace sarn {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;
constexpr char32_t kSurrogateCount = 0x400;
constexpr bool kWideIsUtf16 = sizeof(wchar_t) == 2;

// One comparison checks both ends of the range, because a smaller unit wraps round to a huge
// unsigned number: 0xD7FF gives 0xFFFFFFFF.
bool IsHighSurrogate(char32_t unit) { return unit - kHighSurrogates < kSurrogateCount; }
bool IsLowSurrogate(char32_t unit) { return unit - kLowSurrogates < kSurrogateCount; }
bool IsScalar(char32_t point) {
  return point <= kLastCodePoint && !IsHighSurrogate(point) && !IsLowSurrogate(point);
}

// The view must not be empty. A byte that breaks off a sequence stays in the view and starts the
// next point: E2 41 gives U+FFFD, then "A".
char32_t TakeCodePoint(std::string_view& utf8) {
  const auto lead = static_cast<uint8_t>(utf8.front());
  utf8.remove_prefix(1);
  if (lead < 0x80) return lead;
  // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only begin overlong forms, and
  // leads above 0xF4 would pass the last code point.
  if (lead < 0xC2 || lead > 0xF4) return kReplacement;

  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, kFirstSupplementary};
  const int trailing = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  // Keeps the lead's payload bits: the mask is 0x1F with one trailing byte, 0x0F with two, 0x07
  // with three.
  char32_t point = lead & (0x3F >> trailing);
  for (int i = 0; i < trailing; ++i) {
    if (utf8.empty() || (utf8.front() & 0xC0) != 0x80) return kReplacement;
    point = point << 6 | (utf8.front() & 0x3F);
    utf8.remove_prefix(1);
  }
  // Refuses overlong forms, surrogates and points too large: E0 80 80 decodes to 0, below the
  // 0x800 that three bytes must reach.
  return point >= kSmallest[trailing] && IsScalar(point) ? point : kReplacement;
}

char32_t TakeCodePoint(std::wstring_view& wide) {
  char32_t point = wide.front();
  wide.remove_prefix(1);
  // D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. A surrogate without its partner
  // falls through and is replaced.
  if (kWideIsUtf16 && IsHighSurrogate(point) && !wide.empty() && IsLowSurrogate(wide.front())) {
    point = kFirstSupplementary + (point - kHighSurrogates) * kSurrogateCount +
            (wide.front() - kLowSurrogates);
    wide.remove_prefix(1);
  }
  return IsScalar(point) ? point : kReplacement;
}

void Append(std::string& utf8, char32_t point) {
  constexpr uint8_t kLeadMarks[] = {0, 0xC0, 0xE0, 0xF0};
  // Each limit reached adds a trailing byte: U+20AC reaches two and becomes E2 82 AC.
  const int trailing = (point >= 0x80) + (point >= 0x800) + (point >= kFirstSupplementary);
  utf8 += static_cast<char>(kLeadMarks[trailing] | point >> 6 * trailing);
  for (int i = trailing - 1; i >= 0; --i) utf8 += static_cast<char>(0x80 | (point >> 6 * i & 0x3F));
}

void Append(std::wstring& wide, char32_t point) {
  if (kWideIsUtf16 && point >= kFirstSupplementary) {
    // The 20 bits left are split evenly: U+1F600 leaves 0xF600, which gives D83D and DE00.
    point -= kFirstSupplementary;
    wide += static_cast<wchar_t>(kHighSurrogates + point / kSurrogateCount);
    point = kLowSurrogates + point % kSurrogateCount;
  }
  wide += static_cast<wchar_t>(point);
}

// Without a byte-order mark the NUL bytes tell the byte order: ASCII leads.
std::string Utf16ToUtf8(std::string_view stored) {
  bool big_endian = stored.starts_with('\0');
  if (stored.starts_with("\xFF\xFE") || stored.starts_with("\xFE\xFF")) {
    big_endian = stored[0] == '\xFE';
    stored.remove_prefix(2);
  }
  const auto unit = [&](size_t at) -> char32_t {
    const auto first = static_cast<uint8_t>(stored[2 * at]);
    const auto second = static_cast<uint8_t>(stored[2 * at + 1]);
    return big_endian ? first << 8 | second : second << 8 | first;
  };
  std::string utf8;
  // An odd last byte is dropped, so unit() never reads past the end.
  const size_t units = stored.size() / 2;
  for (size_t at = 0; at < units; ++at) {
    char32_t point = unit(at);
    if (IsHighSurrogate(point) && at + 1 < units && IsLowSurrogate(unit(at + 1))) {
      point = kFirstSupplementary + (point - kHighSurrogates) * kSurrogateCount +
              (unit(++at) - kLowSurrogates);
    }
    Append(utf8, IsScalar(point) ? point : kReplacement);
  }
  return utf8;
}

std::string NativeToUtf8(const auto& native) {
  // Where paths are narrow, their bytes are returned unchanged, even if they are not valid UTF-8.
  // The branch must be chosen at compile time, since ToUtf8() takes no narrow string.
  if constexpr (std::is_same_v<decltype(native), const std::string&>) {
    return native;
  } else {
    return ToUtf8(native);
  }
}

}  // namespace

std::string ToUtf8(std::wstring_view wide) {
  std::string utf8;
  while (!wide.empty()) Append(utf8, TakeCodePoint(wide));
  return utf8;
}

std::wstring ToWide(std::string_view utf8) {
  std::wstring wide;
  while (!utf8.empty()) Append(wide, TakeCodePoint(utf8));
  return wide;
}

// Nothing is returned when neither a mark nor the NUL bytes give the encoding away, as for empty
// text.
std::optional<std::string> DecodeMarkedText(std::string_view stored) {
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  if (stored.starts_with(kUtf8Mark)) return std::string(stored.substr(kUtf8Mark.size()));
  // In UTF-16 each ASCII character brings a NUL, line ends included, so "a\nb" has three NULs
  // against one newline.
  if (stored.starts_with("\xFF\xFE") || stored.starts_with("\xFE\xFF") ||
      std::ranges::count(stored, '\0') > std::ranges::count(stored, '\n')) {
    return Utf16ToUtf8(stored);
  }
  return std::nullopt;
}

std::string PathToUtf8(const std::filesystem::path& path) { return NativeToUtf8(path.native()); }

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  if constexpr (std::is_same_v<std::filesystem::path::value_type, char>) {
    return utf8;
  } else {
    return ToWide(utf8);
  }
}

// A newline shows as \x0a. Bytes from 0x80 up pass, which keeps UTF-8 sequences whole. Backslashes
// are not escaped, so the result is for display and cannot be turned back reliably.
std::string Printable(std::string_view name) {
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      constexpr char kDigits[] = "0123456789abcdef";
      shown += {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string PrintablePath(const std::filesystem::path& path) { return Printable(PathToUtf8(path)); }

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const size_t first = text.find_first_not_of(kSpace);
  // With nothing but white space, substr() would be given npos as its start and throw.
  if (first == text.npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::string ToLowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // Independent of the locale, and the bytes of longer UTF-8 sequences stay as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  // Empty pieces are kept, so n separators give n + 1 pieces: "a,,b" split at commas gives "a", ""
  // and "b".
  for (size_t end; (end = text.find(separator)) != text.npos; text.remove_prefix(end + 1)) {
    pieces.push_back(text.substr(0, end));
  }
  pieces.push_back(text);
  return pieces;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines = Split(text, '\n');
  // Split() returns at least one piece, so back() is valid. A final line end opens no further
  // line: "a\r\nb\n" gives "a" and "b", and empty text gives no lines.
  if (lines.back().empty()) lines.pop_back();
  for (std::string_view& line : lines) {
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  return lines;
}

}  // namespace sarn
