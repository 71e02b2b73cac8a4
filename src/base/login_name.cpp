/*
 * Finds the user's name in the password database, then in the environment.
 */
#include "base/login_name.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "base/utf8.h"

namespace vantrel {

std::string LoginName() {
  std::array<char, 16384> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when there is no entry, leaving found null.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_name && *found->pw_name)
    return found->pw_name;
  const char* user = std::getenv("USER");
  return user && utf8::IsValid(user) ? user : "";
}

}  // namespace vantrel
