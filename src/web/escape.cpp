/*
 * Rewrites text for HTML, script data and URL queries; Html runs CleanText first, while ScriptJson
 * and UrlEncode take the bytes as they come.
 */
#include "web/escape.h"

#include "base/markup.h"
#include "base/utf8.h"

namespace vantrel::web {

std::string CleanText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    const size_t len = utf8::Decode(text, i, cp);
    if (len == 0) {
      utf8::Append(out, 0xFFFD);
      // Steps one byte only, so a valid character right after the broken byte is still read.
      ++i;
      continue;
    }
    i += len;
    // Must come before the control test below, which would drop these three. A CR LF pair becomes
    // two spaces.
    if (cp == '\t' || cp == '\n' || cp == '\r') {
      out += ' ';  // a line end inside a field shows as a space
    } else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
      continue;
    } else {
      utf8::Append(out, cp);
    }
  }
  return out;
}

std::string Html(std::string_view text) { return MarkupEscaped(CleanText(text)); }

std::string ScriptJson(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  for (size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    // Without a literal less-than sign, no string in the data can close the script element.
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
               (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
      out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string UrlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    // Unsigned, so the shift gives an index from 0 to 15: byte 0xC3 becomes %C3.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace vantrel::web
