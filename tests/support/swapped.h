#pragma once

#include <type_traits>
#include <utility>

namespace sarn::test {

// Gives a variable, such as a switch or one of volk's entry points, another value for a while.
template <typename T>
class Swapped {
 public:
  Swapped(T& variable, std::type_identity_t<T> value)
      : variable_(variable), previous_(std::exchange(variable, value)) {}
  ~Swapped() { variable_ = previous_; }

 private:
  T& variable_;
  T previous_;
};

}  // namespace sarn::test
