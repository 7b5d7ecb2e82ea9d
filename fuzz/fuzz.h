// What every fuzzer shares. A fuzzer defines sarn::fuzz::Fuzz(); see fuzz/CMakeLists.txt.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

// Makes the current input a finding unless the property holds.
#define SARN_REQUIRE(property) \
  ((property) ? void() : ::sarn::fuzz::Fail(__FILE__, __LINE__, #property))

namespace sarn::fuzz {

using Bytes = std::span<const uint8_t>;

void Fuzz(Bytes input);

[[noreturn]] void Fail(const char* file, int line, std::string_view what);

inline std::string_view AsText(Bytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A file that holds the bytes until the next call, for readers that take a path.
std::filesystem::path AsFile(Bytes bytes);

}  // namespace sarn::fuzz
