// Text conversion. Narrow strings are UTF-8 everywhere, on Windows too.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sarn {

// Wide strings are UTF-16 where wchar_t has 16 bits, else UTF-32. What is not valid becomes U+FFFD.
std::string ToUtf8(std::wstring_view wide);
std::wstring ToWide(std::string_view utf8);

// Text as an editor may have saved it: UTF-8 after a byte-order mark, or UTF-16 after one of
// either byte order or, without one, with more NUL bytes than line feeds, as UTF-16 of ASCII text
// has; a rarer NUL in text of one byte a character is damage, which the caller names. Empty when
// the text shows neither sign, and the caller knows best what it is.
std::optional<std::string> DecodeMarkedText(std::string_view stored);

// Use these two in place of path's own narrow conversions, which may go through a code page.
std::string PathToUtf8(const std::filesystem::path& path);
std::filesystem::path PathFromUtf8(std::string_view utf8);

// A name or path as a message quotes it: each control character, a line end above all, becomes
// \x and two hexadecimal digits, so that the message keeps to its line.
std::string Printable(std::string_view name);
std::string PrintablePath(const std::filesystem::path& path);

// Without blanks, tabs and line ends at either end.
std::string_view Trim(std::string_view text);

// Changes the letters A to Z and nothing else.
std::string ToLowerAscii(std::string_view text);

// Every piece between separators, the empty ones too.
std::vector<std::string_view> Split(std::string_view text, char separator);

// The lines without their LF or CR LF. Nothing follows a final line end.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace sarn
