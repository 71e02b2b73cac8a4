#pragma once
// A bound on the nesting of a JSON text, checked before a parser sees it (a recursive parser
// would otherwise follow whatever depth the file asks for).

#include <cstddef>
#include <optional>
#include <string_view>

namespace vantrel {

// Where the text first opens an object or a list deeper than maxDepth, if it does. Brackets
// inside strings do not count. Linear in the text; it checks nothing else of the JSON.
std::optional<size_t> JsonTooDeepAt(std::string_view text, size_t maxDepth);

}  // namespace vantrel
