#pragma once
// The name of the user running the program, for the records that say who did something when
// no operator is named.

#include <string>

namespace vantrel {

// The login name from the password entry of the effective user, else $USER when it is valid
// UTF-8; "" when neither says.
std::string LoginName();

}  // namespace vantrel
