#pragma once

#include <cstdlib>
#include <map>
#include <string>
#include <utility>

namespace sarn::test {

// Sets environment variables while it lives, and unsets them afterwards.
class ScopedEnvironment {
 public:
  using Variables = std::map<std::string, std::string>;

  explicit ScopedEnvironment(Variables variables) : variables_(std::move(variables)) {
    for (const auto& [name, value] : variables_) setenv(name.c_str(), value.c_str(), 1);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    for (const auto& [name, value] : variables_) unsetenv(name.c_str());
  }

 private:
  const Variables variables_;
};

}  // namespace sarn::test
