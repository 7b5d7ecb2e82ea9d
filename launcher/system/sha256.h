#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace loader {

// One running SHA-256 computation by the system's provider. A failure of the provider, at any
// point, is remembered and shows as a missing digest.
class Sha256 {
 public:
  Sha256();
  ~Sha256();

  void Update(std::span<const uint8_t> bytes);
  // Finishes the computation: 64 lower-case hexadecimal digits.
  std::optional<std::string> HexDigest();

 private:
  struct Provider;
  std::unique_ptr<Provider> provider_;
  bool healthy_ = false;
};

}  // namespace loader
