#pragma once
// The parts of a request that come as text: the query of a target, a form body, the Cookie
// header, Accept-Language. Each is bounded: at most kMaxFields fields, each name and value at
// most kMaxFieldBytes; past that, fields are dropped, never grown without bound. Linear in the
// input, no regular expressions.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace vantrel::web {

inline constexpr size_t kMaxFields = 64;
inline constexpr size_t kMaxFieldBytes = 4096;

// One value per name (the first one given); names and values percent-decoded, "+" a space.
using Fields = std::map<std::string, std::string, std::less<>>;

// "a=1&b=x%20y" -> {a: 1, b: "x y"}. A broken escape ("%zz", "%4") stays as it is.
Fields ParseUrlEncoded(std::string_view text);
// The path and the query of a request target ("/results?place=x" -> "/results", "place=x").
struct Target {
  std::string path;  // percent-decoded
  Fields query;
};
Target ParseTarget(std::string_view target);
// "a=1; b=2" -> {a: 1, b: 2}; values as they are (no decoding), quotes around them dropped.
Fields ParseCookies(std::string_view header);

enum class Language { kEnglish, kRussian };
// The first language of Accept-Language the pages speak, by quality ("ru-RU,ru;q=0.9,en;q=0.8"
// -> Russian); English when none.
Language LanguageOf(std::string_view acceptLanguage);

}  // namespace vantrel::web
