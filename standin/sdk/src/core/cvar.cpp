/*
 * Keeps the process's cvars in one locked registry and settles which source decides a value. Init,
 * ApplyEnvironment and LoadConfig offer texts, and Offer weighs each against the source that set
 * the flag last. A text for a name not yet registered waits until Add claims it, so flags may
 * register before or after the sources are read. Accepted values go through Set, which checks,
 * stores and then tells the listeners.
 */
#include <quor/cvar.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>

#include "standin/sdk/src/core/log.h"
#include "standin/sdk/src/os/os.h"

#include "standin/sdk/src/core/config_file.h"

namespace quor::cvar {
namespace {

// Text that is no number counts as 0 for the limits, so a minimum of 1 refuses "abc".
bool Satisfies(const Constraints& constraints, const std::string& text) {
  const double number = std::strtod(text.c_str(), nullptr);
  const auto& allowed = constraints.allowed_values;
  return !(constraints.min && number < *constraints.min) &&
         !(constraints.max && number > *constraints.max) &&
         (allowed.empty() || std::ranges::count(allowed, text) != 0) &&
         (!constraints.validator || constraints.validator(text));
}

std::string EnvironmentName(const std::string& name) {
  std::string result = "QUOR_";
  for (const unsigned char c : name) result += static_cast<char>(std::toupper(c));
  return result;
}

class Registry {
 public:
  // Refuses a name that is taken. Texts offered earlier are replayed in ascending order of Source,
  // so the strongest is applied last; extract drops them from the waiting list.
  std::optional<uint64_t> Add(FlagEntry entry) {
    const std::string name = entry.name;
    if (!flags_.emplace(name, std::move(entry)).second) return std::nullopt;
    if (const auto early = offered_early_.extract(name)) {
      for (const auto& [source, text] : early.mapped()) Offer(name, text, source);
    }
    // ApplyEnvironment has already walked the flags by now, so a late one must look up its own
    // variable.
    if (environment_applied_) OfferFromEnvironment(name);
    return ++last_handle_;
  }

  void Remove(std::string_view name) { flags_.erase(std::string(name)); }

  FlagEntry* Find(std::string_view name) {
    const auto found = flags_.find(name);
    return found == flags_.end() ? nullptr : &found->second;
  }

  // The constraints come first because parse already stores the value. Listeners are called from a
  // copy of the map, since a callback may add or remove listeners.
  bool Set(FlagEntry& flag, const std::string& text, Source source) {
    if (!Satisfies(flag.constraints, text) || !flag.parse(text)) return false;
    flag.source = source;
    if (flag.change) flag.change(text);
    for (const auto& [handle, listener] : std::map(listeners_)) {
      if (listener.name == flag.name) listener.callback(flag.name, text);
    }
    return true;
  }

  // Takes the value unless a stronger source has given one.
  void Offer(const std::string& name, const std::string& text, Source source) {
    // An equal source wins too, so of `--monitor=1 --monitor=2` the second counts. For an unknown
    // name the last text of each source is kept.
    FlagEntry* flag = Find(name);
    if (!flag) {
      offered_early_[name][source] = text;
    } else if (source >= flag->source && !Set(*flag, text, source)) {
      log::Warning(fmt::format("Ignoring the value '{}' of the cvar {}", text, name));
    }
  }

  void ApplyEnvironment() {
    environment_applied_ = true;
    for (const auto& [name, flag] : flags_) OfferFromEnvironment(name);
  }

  std::vector<FlagEntry> List() const {
    std::vector<FlagEntry> entries;
    for (const auto& [name, flag] : flags_) entries.push_back(flag);
    return entries;
  }

  uint64_t AddListener(std::string_view name, ChangeCallback callback) {
    listeners_[++last_handle_] = {std::string(name), std::move(callback)};
    return last_handle_;
  }
  void RemoveListener(uint64_t handle) { listeners_.erase(handle); }

 private:
  struct Listener {
    std::string name;
    ChangeCallback callback;
  };

  void OfferFromEnvironment(const std::string& name) {
    if (const auto text = os::EnvironmentVariable(EnvironmentName(name))) {
      Offer(name, *text, Source::kEnvironment);
    }
  }

  std::map<std::string, FlagEntry, std::less<>> flags_;
  std::map<std::string, std::map<Source, std::string>> offered_early_;
  std::map<uint64_t, Listener> listeners_;
  uint64_t last_handle_ = 0;
  bool environment_applied_ = false;
};

// Holds the lock of the one registry, which is never destroyed: registrars go away during exit.
class LockedRegistry {
 public:
  Registry* operator->() const { return &shared().registry; }

 private:
  struct Shared {
    std::recursive_mutex mutex;
    Registry registry;
  };
  static Shared& shared() {
    static Shared* const instance = new Shared;
    return *instance;
  }

  // Held for as long as the object lives: one call for a temporary, the whole scope for a named
  // one. It is recursive because parse, change and listener callbacks run under it and may call
  // the functions below on the same thread.
  std::lock_guard<std::recursive_mutex> lock_{shared().mutex};
};

}  // namespace

std::optional<uint64_t> RegisterFlag(FlagEntry entry) {
  return LockedRegistry()->Add(std::move(entry));
}

void UnregisterFlag(std::string_view name) { LockedRegistry()->Remove(name); }

void FlagRegistrar::apply_(const std::function<void(FlagEntry&)>& amend) {
  const LockedRegistry registry;
  if (FlagEntry* flag = registry->Find(name_)) amend(*flag);
}

std::vector<std::string> Init(int argc, char** argv) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (!argument.starts_with("--")) {
      positional.push_back(argument);
      continue;
    }
    // Without '=' this is the length: "--fullscreen" gives the name "fullscreen" and the text
    // "true". "--monitor=1" gives 9, hence "monitor" and "1".
    const size_t equals = std::min(argument.find('='), argument.size());
    const std::string name = argument.substr(2, equals - 2);
    const LockedRegistry registry;
    // The text is offered in spite of the warning, for a flag that registers later.
    if (!registry->Find(name)) log::Warning(fmt::format("Unknown flag --{}", name));
    registry->Offer(name, equals < argument.size() ? argument.substr(equals + 1) : "true",
                    Source::kCommandLine);
  }
  return positional;
}

void ApplyEnvironment() { LockedRegistry()->ApplyEnvironment(); }

void LoadConfig(const std::filesystem::path& file) {
  const ConfigFile config = ReadConfigFile(file);
  if (!config.error.empty()) log::Error("Ignoring the configuration file: " + config.error);
  for (const auto& [name, text] : config.values) {
    LockedRegistry()->Offer(name, text, Source::kConfigFile);
  }
}

bool SetFlagByName(std::string_view name, std::string_view value) {
  const LockedRegistry registry;
  FlagEntry* flag = registry->Find(name);
  return flag && registry->Set(*flag, std::string(value), Source::kRuntime);
}

// An unknown name gives the same empty text as a string cvar that is empty.
std::string GetFlagByName(std::string_view name) {
  const LockedRegistry registry;
  const FlagEntry* flag = registry->Find(name);
  return flag ? flag->format() : std::string();
}

std::vector<FlagEntry> ListFlags() { return LockedRegistry()->List(); }

uint64_t RegisterChangeCallback(std::string_view name, ChangeCallback callback) {
  return LockedRegistry()->AddListener(name, std::move(callback));
}

void UnregisterChangeCallback(uint64_t handle) { LockedRegistry()->RemoveListener(handle); }

}  // namespace quor::cvar
