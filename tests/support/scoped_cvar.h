#pragma once

#include <gtest/gtest.h>
#include <quor/cvar.h>

#include <string>

namespace sarn::test {

// Sets a cvar by name, and puts its old value back when the object goes.
class ScopedCvar {
 public:
  ScopedCvar(const std::string& name, const std::string& value)
      : name_(name), previous_(quor::cvar::GetFlagByName(name)) {
    EXPECT_TRUE(quor::cvar::SetFlagByName(name, value)) << name << "=" << value;
  }
  ScopedCvar(const ScopedCvar&) = delete;
  ~ScopedCvar() { quor::cvar::SetFlagByName(name_, previous_); }

 private:
  std::string name_;
  std::string previous_;
};

}  // namespace sarn::test
