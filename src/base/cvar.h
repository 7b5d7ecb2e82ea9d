// The host's settings ("cvars"), declared next to the code that reads them:
//
//   SARN_CVAR(int32_t, sarn_fps_limit, 30, "Frame-rate limit");   // in one source file
//   SARN_DECLARE_CVAR(int32_t, sarn_fps_limit);   // in a header, same namespace, if shared
//   const int32_t limit = SARN_GET(sarn_fps_limit);
//
// The types are bool, int32_t, double and std::string. Any thread may read a cvar at any time,
// also before static initialisation has registered it; a read is one load and takes no lock.
// Changes go by name through quor::cvar::SetFlagByName.
#pragma once

#include <quor/cvar.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace sarn {

template <typename T>
class Cvar {
 public:
  constexpr explicit Cvar(T value) : value_(value) {}

  T Get() const { return value_.load(std::memory_order_relaxed); }
  void Set(T value) { value_.store(value, std::memory_order_relaxed); }

 private:
  std::atomic<T> value_;
};

// Every text that the cvar has had stays alive, so a reader's reference survives a change.
template <>
class Cvar<std::string> {
 public:
  constexpr explicit Cvar(const char* value) : default_(value) {}

  const std::string& Get() const {
    const Version* version = newest_.load(std::memory_order_acquire);
    return version ? version->text : PublishDefault();
  }
  void Set(std::string value);

 private:
  struct Version {
    std::string text;
    const Version* older;
  };

  const std::string& PublishDefault() const;

  const char* default_;
  mutable std::atomic<const Version*> newest_ = nullptr;
};

// The text of a bool cvar. Nothing is trimmed, and case counts.
inline bool IsTrueText(std::string_view text) {
  return text == "1" || text == "yes" || text == "true";
}

// The registry's description of a cvar that still has its default value.
template <typename T>
quor::cvar::FlagEntry DescribeCvar(Cvar<T>& cvar, const char* name, const char* category,
                                   const char* help);

}  // namespace sarn

#define SARN_DECLARE_CVAR(type, name) extern constinit ::sarn::Cvar<type> FLAGS_##name##_storage_

#define SARN_CVAR(type, name, default_value, help) \
  SARN_CVAR_IN("SARN", kHotReload, type, name, default_value, help)

// For a cvar of another category or quor::cvar::Lifecycle.
#define SARN_CVAR_IN(category, when, type, name, default_value, help)           \
  constinit ::sarn::Cvar<type> FLAGS_##name##_storage_(default_value);          \
  static const ::quor::cvar::FlagRegistrar _cvar_reg_##name =                   \
      ::quor::cvar::FlagRegistrar(                                              \
          ::sarn::DescribeCvar(FLAGS_##name##_storage_, #name, category, help)) \
          .lifecycle(::quor::cvar::Lifecycle::when)

#define SARN_GET(name) (FLAGS_##name##_storage_.Get())
