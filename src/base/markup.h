#pragma once
// Text put into XML or HTML: the characters markup gives a meaning written as references.

#include <string>
#include <string_view>

namespace vantrel {

// For element content and for attribute values in double or single quotes: & < > " ' become
// character references, a carriage return becomes "&#13;" (a bare one would be read as a line
// end) and every other control character but tab and line feed a space (XML 1.0 text has no
// place for them).
std::string MarkupEscaped(std::string_view text);

}  // namespace vantrel
