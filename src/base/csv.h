#pragma once
// RFC 4180 quoting of one CSV cell, shared by every CSV the program writes.

#include <string>
#include <string_view>

namespace vantrel {

// The cell as it is, or, when it holds a comma, a quote or a line end, in quotes with its quotes
// doubled.
std::string CsvQuoted(std::string_view cell);

}  // namespace vantrel
