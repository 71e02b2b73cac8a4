#pragma once
// Escaping of outside text (places, products, notes, instrument strings) for the places a page
// puts it: HTML text and attribute values, JavaScript data inside a <script> element, URL query
// values. Control characters are dropped first, and text that is not valid UTF-8 has its
// broken bytes replaced, so no page ever carries a byte the history did not mean as text.

#include <string>
#include <string_view>

namespace vantrel::web {

// The text with control characters (C0 except none, DEL, C1) removed and every byte that
// starts no well-formed UTF-8 sequence replaced by U+FFFD.
std::string CleanText(std::string_view text);

// For element content and for attribute values in double or single quotes:
// & < > " ' become character references.
std::string Html(std::string_view text);

// A JSON document text made safe inside <script>: "<", ">", "&", U+2028 and U+2029 as \u
// escapes (JSON allows them anywhere in a string, and outside strings they cannot occur).
std::string ScriptJson(std::string_view json);

// Percent-encoding of a query value (RFC 3986 unreserved characters stay as they are).
std::string UrlEncode(std::string_view text);

}  // namespace vantrel::web
