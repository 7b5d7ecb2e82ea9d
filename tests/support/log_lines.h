#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sarn::test {

// Collects the text of what any thread logs while the object lives. Target sarn_test_host.
class LogLines {
 public:
  LogLines();
  ~LogLines();

  std::vector<std::string> Containing(std::string_view text) const;

 private:
  class Sink;
  std::shared_ptr<Sink> sink_;
};

}  // namespace sarn::test
