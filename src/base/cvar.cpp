/*
 * Turns a typed cvar into a registry entry whose closures parse, store and format its value, with
 * one Syntax specialisation per supported type. A string cvar keeps its texts in a linked list:
 * newest_ is the head, stays null until the first read or change, and published nodes are not
 * freed.
 */
#include "base/cvar.h"

#include <charconv>
#include <cstdlib>
#include <memory>
#include <optional>

namespace sarn {
namespace {

using quor::cvar::FlagType;

// How each type is read from and written as text. Settings files rely on the leniencies.
template <typename T>
struct Syntax;

template <>
struct Syntax<bool> {
  static constexpr FlagType kType = FlagType::kBool;
  static std::optional<bool> Parse(std::string_view text) { return IsTrueText(text); }
  static std::string Format(bool value) { return value ? "true" : "false"; }
};

template <>
struct Syntax<int32_t> {
  static constexpr FlagType kType = FlagType::kInt32;
  static std::optional<int32_t> Parse(std::string_view text) {
    int32_t value = 0;
    // Text after the digits is ignored, so "30fps" gives 30; a leading space or "+", or a number
    // outside int32_t, gives nullopt.
    if (std::from_chars(text.begin(), text.end(), value).ec != std::errc()) return std::nullopt;
    return value;
  }
  static std::string Format(int32_t value) { return std::to_string(value); }
};

template <>
struct Syntax<double> {
  static constexpr FlagType kType = FlagType::kDouble;
  static std::optional<double> Parse(std::string_view text) {
    // strtod needs a terminating NUL, which a string_view does not promise.
    const std::string terminated(text);
    char* end = nullptr;
    const double value = std::strtod(terminated.c_str(), &end);
    // A NUL inside the text ends strtod's reading early, yet not the text.
    if (end == terminated.c_str() || end != terminated.c_str() + terminated.size()) {
      return std::nullopt;
    }
    return value;
  }
  static std::string Format(double value) { return std::to_string(value); }
};

template <>
struct Syntax<std::string> {
  static constexpr FlagType kType = FlagType::kString;
  static std::optional<std::string> Parse(std::string_view text) { return std::string(text); }
  static std::string Format(const std::string& value) { return value; }
};

}  // namespace

const std::string& Cvar<std::string>::PublishDefault() const {
  // Several first readers may race here. One exchange from null succeeds and its node is released
  // to live on; a loser's node is freed, and rival then points to the version that won.
  auto first = std::make_unique<Version>(Version{default_, nullptr});
  const Version* rival = nullptr;
  return newest_.compare_exchange_strong(rival, first.get()) ? first.release()->text : rival->text;
}

void Cvar<std::string>::Set(std::string value) {
  if (value == Get()) return;
  // A failed exchange writes the current head into version->older, so the retry links in front of
  // whatever another thread has just published.
  auto* version = new Version{std::move(value), newest_.load()};
  while (!newest_.compare_exchange_weak(version->older, version)) continue;
}

template <typename T>
quor::cvar::FlagEntry DescribeCvar(Cvar<T>& cvar, const char* name, const char* category,
                                   const char* help) {
  // The closures hold the cvar by reference, so it must outlive its registry entry. Text that does
  // not parse leaves the value alone and returns false.
  const auto parse = [&cvar](std::string_view text) {
    std::optional<T> value = Syntax<T>::Parse(text);
    if (value) cvar.Set(*value);
    return value.has_value();
  };
  const auto format = [&cvar] { return Syntax<T>::Format(cvar.Get()); };
  // default_text is formatted from the value at this moment, so a cvar changed earlier would have
  // that value recorded as its default.
  return {.name = name,
          .type = Syntax<T>::kType,
          .category = category,
          .help = help,
          .parse = parse,
          .format = format,
          .change = [](std::string_view) {},
          .default_text = format()};
}

using Text = const char*;
// The template's body is visible only in this source file, so a further cvar type needs its own
// instantiation here as well as a Syntax.
template quor::cvar::FlagEntry DescribeCvar(Cvar<bool>&, Text, Text, Text);
template quor::cvar::FlagEntry DescribeCvar(Cvar<int32_t>&, Text, Text, Text);
template quor::cvar::FlagEntry DescribeCvar(Cvar<double>&, Text, Text, Text);
template quor::cvar::FlagEntry DescribeCvar(Cvar<std::string>&, Text, Text, Text);

}  // namespace sarn
