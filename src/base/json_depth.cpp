/*
 * Walks the text once, carrying bracket depth and whether it is inside a string.
 */
#include "base/json_depth.h"

namespace vantrel {

std::optional<size_t> JsonTooDeepAt(std::string_view text, size_t maxDepth) {
  size_t depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so \" does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > maxDepth) return i;
    } else if ((c == '}' || c == ']') && depth > 0) {
      // At depth 0 a stray closer is ignored, else the unsigned depth would wrap.
      --depth;
    }
  }
  return std::nullopt;
}

}  // namespace vantrel
