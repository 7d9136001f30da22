// password.h: match passwords are kept only as salted PBKDF2-HMAC-SHA256 hashes and compared in
// constant time; the text itself is never stored, logged or listed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace morkel::relay {

struct PasswordHash {
  std::array<uint8_t, 16> salt{};
  std::array<uint8_t, 32> hash{};
  int iterations = 0;
};

// A new random salt and the hash of `password`; none when the system's random source fails.
std::optional<PasswordHash> HashPassword(std::string_view password, int iterations);
bool VerifyPassword(const PasswordHash& stored, std::string_view password);

}  // namespace morkel::relay
