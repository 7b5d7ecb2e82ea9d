/*
 * Computes SHA-256 through Windows CNG. The constructor opens the algorithm and creates a hash on
 * it, Update feeds that hash in bounded pieces, and HexDigest finishes it. After a failure
 * healthy_ stays false and the provider is given no more data.
 */
#include <windows.h>
// Needs windows.h.
#include <bcrypt.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "launcher/system/sha256.h"

namespace loader {
namespace {

// BCryptHashData takes a 32-bit length, so longer input is divided: 2.5 GiB takes three calls.
constexpr size_t kMaxBytesPerCall = size_t{1} << 30;

}  // namespace

struct Sha256::Provider {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha256::Sha256() : provider_(std::make_unique<Provider>()) {
  auto& [algorithm, hash] = *provider_;
  // The hash is created only if the algorithm opened. With no buffer passed for the hash object,
  // CNG allocates it itself.
  healthy_ = BCRYPT_SUCCESS(
                 BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
             BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
}

// Either handle may be null after a failed start. The hash goes first, since it was made from the
// algorithm.
Sha256::~Sha256() {
  if (provider_->hash) BCryptDestroyHash(provider_->hash);
  if (provider_->algorithm) BCryptCloseAlgorithmProvider(provider_->algorithm, 0);
}

void Sha256::Update(std::span<const uint8_t> bytes) {
  while (healthy_ && !bytes.empty()) {
    const auto length = static_cast<ULONG>(std::min(bytes.size(), kMaxBytesPerCall));
    // The function's parameter is not const, but the input is only read.
    auto* data = const_cast<uint8_t*>(bytes.data());
    healthy_ = BCRYPT_SUCCESS(BCryptHashData(provider_->hash, data, length, 0));
    bytes = bytes.subspan(length);
  }
}

std::optional<std::string> Sha256::HexDigest() {
  std::array<uint8_t, 32> digest{};
  if (!healthy_ ||
      !BCRYPT_SUCCESS(BCryptFinishHash(provider_->hash, digest.data(), digest.size(), 0))) {
    return std::nullopt;
  }
  // Two digits for each byte, so 0x0A gives "0a" and the length is always 64.
  return fmt::format("{:02x}", fmt::join(digest, ""));
}

}  // namespace loader
