/*
 * Judges relative paths by how Windows would store them, whatever system this runs on. One check
 * goes through a path by components and refuses those that could leave the folder or reach a
 * device. The other reduces each path to its stored form and looks for two that meet.
 */
#include "launcher/install/safe_path.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "launcher/system/upcase.h"
#include "support/text.h"

namespace loader {
namespace {

using namespace std::string_view_literals;

// The sv suffix keeps the zero character in the list; a plain C string would end before it.
constexpr auto kForbiddenCharacters = "\\:\0"sv;
constexpr std::array kDevices = {"con"sv, "prn"sv, "aux"sv, "nul"sv, "conin$"sv, "conout$"sv};
// Windows also takes the superscripts one to three for digits.
constexpr std::array kPortNumbers = {"1"sv, "2"sv, "3"sv, "4"sv,      "5"sv,      "6"sv,
                                     "7"sv, "8"sv, "9"sv, "\u00B9"sv, "\u00B2"sv, "\u00B3"sv};

// A device stays one with an extension, and with blanks in front of that.
bool IsDeviceName(std::string_view component) {
  std::string stem = sarn::ToLowerAscii(component.substr(0, component.find('.')));
  // "Aux .txt" has become "aux " and now becomes "aux". If only blanks are left, npos + 1 wraps to
  // 0 and everything is erased.
  stem.erase(stem.find_last_not_of(' ') + 1);
  if (stem.starts_with("com") || stem.starts_with("lpt")) {
    // "com1" leaves "1" and is a device; "com" leaves nothing and "com10" leaves "10", and both
    // are ordinary names.
    return std::ranges::count(kPortNumbers, stem.substr(3)) != 0;
  }
  return std::ranges::count(kDevices, stem) != 0;
}

bool IsSafeComponent(std::string_view component) {
  // Windows drops trailing dots and blanks, so ".. " is no better than "..".
  return component.find_first_not_of(". ") != std::string_view::npos &&
         component.find_first_of(kForbiddenCharacters) == std::string_view::npos &&
         !IsDeviceName(component);
}

// The name under which Windows keeps the file.
std::wstring StoredName(std::string_view path) {
  // "Data/Map.bin. " becomes "DATA/MAP.BIN/".
  std::wstring stored;
  for (std::string_view component : sarn::Split(path, '/')) {
    component = component.substr(0, component.find_last_not_of(". ") + 1);
    std::wstring wide = sarn::ToWide(component);
    std::ranges::transform(wide, wide.begin(), UpcaseFileNameUnit);
    stored += wide + L'/';
  }
  return stored;
}

}  // namespace

std::optional<std::pair<std::string_view, std::string_view>> FindSharedFile(
    std::span<const std::string_view> paths, std::string_view temporary_suffix) {
  std::map<std::wstring, std::string_view> owners;
  for (const std::string_view path : paths) {
    const auto [owner, added] = owners.emplace(StoredName(path), path);
    // The map keeps the first owner, so the earlier path comes first in the pair.
    if (!added) return std::pair(owner->second, path);
  }
  // Needs the finished map, since the clash may be with a later path: "a.bin" is written under
  // "a.bin.part", which "A.BIN.PART" would claim as its own.
  for (const std::string_view path : paths) {
    const auto owner = owners.find(StoredName(std::string(path) + std::string(temporary_suffix)));
    if (owner != owners.end()) return std::pair(owner->second, path);
  }
  return std::nullopt;
}

bool IsSafeRelativePath(std::string_view path) {
  return std::ranges::all_of(sarn::Split(path, '/'), IsSafeComponent);
}

}  // namespace loader
