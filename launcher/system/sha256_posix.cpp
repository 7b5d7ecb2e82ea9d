/*
 * Computes SHA-256 through OpenSSL's EVP interface. The constructor starts the digest, Update
 * feeds it and HexDigest ends it; healthy_ links the steps, so that after one failure the later
 * ones are skipped.
 */
#include <fmt/format.h>
#include <openssl/evp.h>

#include <array>

#include "launcher/system/sha256.h"

namespace loader {

struct Sha256::Provider {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
};

Sha256::Sha256() : provider_(std::make_unique<Provider>()) {
  healthy_ = provider_->context && EVP_DigestInit_ex(provider_->context, EVP_sha256(), nullptr);
}

// A context that could not be allocated is null, which EVP_MD_CTX_free accepts.
Sha256::~Sha256() { EVP_MD_CTX_free(provider_->context); }

void Sha256::Update(std::span<const uint8_t> bytes) {
  healthy_ = healthy_ && EVP_DigestUpdate(provider_->context, bytes.data(), bytes.size());
}

std::optional<std::string> Sha256::HexDigest() {
  std::array<uint8_t, 32> digest{};
  // Finalizing ends the context's use for this digest, so HexDigest belongs after the last Update
  // and is called once.
  if (!healthy_ || !EVP_DigestFinal_ex(provider_->context, digest.data(), nullptr)) {
    return std::nullopt;
  }
  return fmt::format("{:02x}", fmt::join(digest, ""));
}

}  // namespace loader
