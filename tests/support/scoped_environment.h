#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace sarn::test {

// Sets environment variables while it lives, and then gives back their earlier values, or unsets
// them.
class ScopedEnvironment {
 public:
  using Variables = std::map<std::string, std::string>;

  explicit ScopedEnvironment(const Variables& variables) {
    for (const auto& [name, value] : variables) {
      const char* earlier = std::getenv(name.c_str());
      earlier_.emplace(name, earlier ? std::optional<std::string>(earlier) : std::nullopt);
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    for (const auto& [name, value] : earlier_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> earlier_;
};

}  // namespace sarn::test
