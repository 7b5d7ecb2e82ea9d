/*
 * Implements a cvar that holds its own value. The registry reaches it through callbacks that
 * capture `this`, so the object must stay in place until its destructor unregisters it.
 */
#include <quor/cvar.h>

#include <charconv>

namespace quor::cvar {

OwnFlag::OwnFlag(const char* name, FlagType type, const char* default_text, const char* category,
                 const char* help)
    : name_(name) {
  // Before RegisterFlag, which may already deliver a waiting value that the default would
  // overwrite.
  Parse(type, default_text);
  FlagEntry entry;
  entry.name = name;
  entry.type = type;
  entry.category = category;
  entry.help = help;
  entry.parse = [this, type](std::string_view text) { return Parse(type, text); };
  entry.format = [this] { return text_; };
  entry.default_text = default_text;
  // With no name, the destructor leaves the flag that owns it registered.
  if (!RegisterFlag(std::move(entry))) name_.clear();
}

OwnFlag::~OwnFlag() {
  if (!name_.empty()) UnregisterFlag(name_);
}

bool OwnFlag::Parse(FlagType type, std::string_view text) {
  if (type == FlagType::kString) {
    text_ = text;
  } else if (type == FlagType::kBool) {
    number_ = text == "1" || text == "yes" || text == "true";
    text_ = number_ ? "true" : "false";
  } else {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be a number: "12x" and "" are refused and the old value stays.
    if (error != std::errc() || stop != end) return false;
    if (type == FlagType::kUint32 && value < 0) return false;
    number_ = value;
    text_ = std::to_string(value);
  }
  return true;
}

}  // namespace quor::cvar
