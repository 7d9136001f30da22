// password.cpp: PBKDF2 hashing and constant-time comparison of match passwords (OpenSSL).
#include "apps/morkel-relay/password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace morkel::relay {

namespace {
// Hashing and checking share this one derivation: HashPassword runs it over a fresh random salt,
// and VerifyPassword repeats it with the stored salt and compares the results.
bool Derive(std::string_view password, const std::array<uint8_t, 16>& salt, int iterations,
            std::array<uint8_t, 32>& out) {
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                           static_cast<int>(salt.size()), iterations, EVP_sha256(), static_cast<int>(out.size()),
                           out.data()) == 1;
}
}  // namespace

std::optional<PasswordHash> HashPassword(std::string_view password, int iterations) {
  PasswordHash result;
  result.iterations = iterations;
  // RAND_bytes returns 1 only on success; no hash is made without a random salt.
  if (RAND_bytes(result.salt.data(), static_cast<int>(result.salt.size())) != 1) return std::nullopt;
  if (!Derive(password, result.salt, iterations, result.hash)) return std::nullopt;
  return result;
}

bool VerifyPassword(const PasswordHash& stored, std::string_view password) {
  std::array<uint8_t, 32> candidate{};
  // The stored iteration count is used, so a hash stays checkable whatever count new ones get. A
  // failed derivation counts as a wrong password.
  if (!Derive(password, stored.salt, stored.iterations, candidate)) return false;
  return CRYPTO_memcmp(candidate.data(), stored.hash.data(), candidate.size()) == 0;
}

}  // namespace morkel::relay
