// The registry of named settings ("cvars"). Every function is thread-safe and may be called during
// static initialisation and process exit.
//
// Whatever the order in which they are loaded, the command line beats the environment
// (QUOR_<NAME>), which beats the configuration file. A value given for a cvar that is registered
// only later is applied when it registers. SetFlagByName always takes effect.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor::cvar {

enum class FlagType : uint32_t { kBool = 0, kInt32 = 1, kUint32 = 3, kDouble = 5, kString = 6 };

// Whether a change after start-up has an effect. The settings dialog offers only kHotReload.
enum class Lifecycle : uint32_t { kInitOnly = 0, kHotReload = 1 };

// Where a value came from, weakest first.
enum class Source : uint32_t { kDefault = 0, kConfigFile, kEnvironment, kCommandLine, kRuntime };

// A text that breaks a constraint is refused before the cvar's parse function sees it.
struct Constraints {
  std::optional<double> min;
  std::optional<double> max;
  std::vector<std::string> allowed_values;
  std::function<bool(std::string_view)> validator;
};

// The registry never runs two of an entry's functions at the same time.
struct FlagEntry {
  std::string name;
  FlagType type = FlagType::kBool;
  std::string category;
  std::string help;
  std::function<bool(std::string_view)> parse;  // Stores the value; false refuses the text.
  std::function<std::string()> format;
  std::function<void(std::string_view)> change;  // May be empty.
  Lifecycle lifecycle = Lifecycle::kHotReload;
  Constraints constraints;
  std::string default_text;
  bool hidden = false;
  Source source = Source::kDefault;
};

// Empty when the name is taken.
std::optional<uint64_t> RegisterFlag(FlagEntry entry);
void UnregisterFlag(std::string_view name);

// Keeps one cvar registered for its own lifetime. The application that uses the registry defines
// every member but apply_, which belongs to the registry.
class FlagRegistrar {
 public:
  // Registers the entry; a refused entry leaves the registrar without a name.
  explicit FlagRegistrar(FlagEntry entry);
  FlagRegistrar(FlagRegistrar&& other) noexcept;
  // Withdraws the registration, if there is one.
  ~FlagRegistrar();

  // Sets the lifecycle of the registered entry.
  FlagRegistrar&& lifecycle(Lifecycle value) &&;

 private:
  // Applies `amend` to the registered entry of this registrar's name, if there is one.
  void apply_(const std::function<void(FlagEntry&)>& amend);

  std::string name_;  // Empty when the registry refused the entry.
};

// Applies every "--name=value" ("--name" alone means true) and returns the other arguments,
// without the program's name.
std::vector<std::string> Init(int argc, char** argv);
void ApplyEnvironment();
// Applies the top-level values of a TOML file. A damaged file is logged and ignored.
void LoadConfig(const std::filesystem::path& file);

// False for an unknown name or a refused text.
bool SetFlagByName(std::string_view name, std::string_view value);
// Empty for an unknown name.
std::string GetFlagByName(std::string_view name);
// A copy of every entry, sorted by name.
std::vector<FlagEntry> ListFlags();

// Runs on the thread that made the change, with the text it gave. Once UnregisterChangeCallback
// has returned, the callback is not running on another thread.
using ChangeCallback = std::function<void(std::string_view name, std::string_view value)>;
uint64_t RegisterChangeCallback(std::string_view name, ChangeCallback callback);
void UnregisterChangeCallback(uint64_t handle);

// A cvar that the run time or one of its plug-ins owns: a bool, a number or a string, registered
// for the object's lifetime. Any thread.
class OwnFlag {
 public:
  OwnFlag(const char* name, FlagType type, const char* default_text, const char* category,
          const char* help);
  ~OwnFlag();
  OwnFlag(const OwnFlag&) = delete;
  OwnFlag& operator=(const OwnFlag&) = delete;

  // For every type but kString.
  int64_t number() const { return number_; }

 private:
  bool Parse(FlagType type, std::string_view text);

  std::atomic<int64_t> number_ = 0;
  std::string text_;  // Only the registry reads and writes it.
  std::string name_;  // Empty when the registry refused it.
};

}  // namespace quor::cvar
