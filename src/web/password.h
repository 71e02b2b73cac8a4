#pragma once
// Password hashes (Argon2id through libsodium's crypto_pwhash_str) and random tokens.

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::web {

// The Argon2id hash string of a password, salt and parameters in it. Throws std::runtime_error
// when libsodium cannot be started or the hash not made (out of memory).
std::string HashPassword(std::string_view password);
// Whether the password is the one the hash was made of (constant-time inside libsodium). A
// hash that is not one of libsodium's strings never matches.
bool VerifyPassword(const std::string& hash, std::string_view password);
// bytes random bytes as lower-case hex.
std::string RandomToken(size_t bytes = 32);
// Compares two texts in time that depends only on their lengths.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace vantrel::web
