// The texts of a web request as a client sends them: the target with its query, a form body,
// the Cookie and Accept-Language headers; and the escaping every history text goes through.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "web/escape.h"
#include "web/request_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vantrel::web::Target target = vantrel::web::ParseTarget(text);
  if (target.query.size() > vantrel::web::kMaxFields) __builtin_trap();
  for (const auto& [name, value] : vantrel::web::ParseUrlEncoded(text))
    if (name.size() > vantrel::web::kMaxFieldBytes || value.size() > vantrel::web::kMaxFieldBytes)
      __builtin_trap();
  vantrel::web::ParseCookies(text);
  vantrel::web::LanguageOf(text);
  const std::string html = vantrel::web::Html(text);
  if (html.find_first_of("<>\"'") != std::string::npos) __builtin_trap();
  const std::string script = vantrel::web::ScriptJson(text);
  if (script.find_first_of("<>&") != std::string::npos) __builtin_trap();
  vantrel::web::UrlEncode(text);
  return 0;
}
