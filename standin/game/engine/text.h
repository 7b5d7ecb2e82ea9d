#pragma once

#include <stdint.h>

namespace game {

// A number to be written in upper-case hexadecimal.
struct Hex {
  uint32_t value;
};

// A short line of text, built from texts and numbers. What does not fit is dropped.
class Text {
 public:
  static constexpr uint32_t kCapacity = 160;

  template <typename... Parts>
  explicit Text(const Parts&... parts) {
    (Append(parts), ...);
  }

  const char* c_str() const { return characters_; }
  uint32_t size() const { return size_; }

 private:
  void Put(char character) {
    if (size_ + 1 < kCapacity) characters_[size_++] = character;
  }
  void PutDigits(uint64_t value, uint32_t radix) {
    if (value >= radix) PutDigits(value / radix, radix);
    Put("0123456789ABCDEF"[value % radix]);
  }

  void Append(const char* text) {
    while (*text) Put(*text++);
  }
  void Append(Hex number) { PutDigits(number.value, 16); }
  void Append(int64_t number) {
    if (number < 0) Put('-');
    PutDigits(static_cast<uint64_t>(number < 0 ? -number : number), 10);
  }

  char characters_[kCapacity] = {};
  uint32_t size_ = 0;
};

}  // namespace game
