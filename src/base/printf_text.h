#pragma once
// snprintf into a std::string, for the texts given as printf formats.

#include <string>

namespace vantrel {

std::string PrintfText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vantrel
