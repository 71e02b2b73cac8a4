#include "web/password.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace vantrel::web {
namespace {

// Argon2id with 19 MiB and two passes: the memory one check costs stays small enough that a
// burst of logins cannot exhaust the server, and guessing stays expensive.
constexpr unsigned long long kOpsLimit = 2;
constexpr size_t kMemLimit = 19ull << 20;

void StartSodium() {
  static const bool started = sodium_init() >= 0;
  if (!started) throw std::runtime_error("libsodium could not be started");
}

}  // namespace

std::string HashPassword(std::string_view password) {
  StartSodium();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), kOpsLimit, kMemLimit) != 0)
    throw std::runtime_error("the password hash could not be made (out of memory)");
  return out;
}

bool VerifyPassword(const std::string& hash, std::string_view password) {
  StartSodium();
  if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string RandomToken(size_t bytes) {
  StartSodium();
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  hex.pop_back();
  return hex;
}

bool SameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace vantrel::web
