/*
 * Looks parameters up by scanning the text in guest memory afresh on each call; nothing is copied
 * or cached. If a name occurs twice, the first one counts.
 */
#pragma once

#include "standin/game/guest.h"

namespace game {

// The text that follows the header of default.xex: "name=value" pairs between blanks.
class Settings {
 public:
  explicit Settings(Guest guest)
      : text_(reinterpret_cast<const char*>(
            guest.At(quor::guest::kImageBase + quor::guest::kXexHeaderSize))) {}

  // `otherwise` stands in only for a missing name: "frames=" gives 0. Reading stops at the first
  // character that is not a digit.
  uint32_t Number(const char* name, uint32_t otherwise) const {
    const char* digit = Find(name);
    if (!digit) return otherwise;
    uint32_t number = 0;
    for (; *digit >= '0' && *digit <= '9'; ++digit) number = number * 10 + (*digit - '0');
    return number;
  }

  bool Has(const char* name) const { return Find(name) != nullptr; }

  bool Is(const char* name, const char* value) const {
    // A null from Find() passes through After(). The end check keeps "on" from matching "only".
    const char* end = After(Find(name), value);
    return end && EndsWord(*end);
  }

 private:
  static bool EndsWord(char character) { return character <= ' '; }

  // Null unless `text` starts with `prefix`.
  static const char* After(const char* text, const char* prefix) {
    for (; text && *prefix; ++text, ++prefix) {
      if (*text != *prefix) return nullptr;
    }
    return text;
  }

  const char* Find(const char* name) const {
    for (const char* at = text_; *at; ++at) {
      // Names match only at the start of a word, so "frames" is not found in "maxframes=3".
      if (at != text_ && !EndsWord(at[-1])) continue;
      if (const char* value = After(After(at, name), "=")) return value;
    }
    return nullptr;
  }

  const char* text_;
};

}  // namespace game
