/*
 * Turns the text parts of a request into bounded maps and values. Split cuts the text at a
 * separator and hands each piece to a callback, which can end the walk by returning false. Pieces
 * are cut before they are decoded, so an encoded separator such as %26 stays inside its value. Add
 * is the one gate into a Fields map and applies the limits on count and size.
 */
#include "web/request_parts.h"

#include <cstdlib>
#include <optional>

#include "base/text.h"

namespace vantrel::web {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
               HexDigit(text[i + 2]) >= 0) {
      // %41 gives 4 * 16 + 1 = 65, the letter A. The result is not decoded again, so %2541 ends as
      // %41.
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Calls onPart for each piece of text between separators.
template <class OnPart>
void Split(std::string_view text, char separator, OnPart onPart) {
  size_t start = 0;
  // With <=, a trailing separator yields a last empty piece, and empty text yields one empty
  // piece.
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (!onPart(text.substr(start, end - start))) return;
    start = end + 1;
  }
}

void Add(Fields& fields, std::string name, std::string value) {
  if (fields.size() >= kMaxFields || name.empty()) return;
  if (name.size() > kMaxFieldBytes || value.size() > kMaxFieldBytes) return;
  // emplace leaves an existing entry alone, so the first of two equal names wins.
  fields.emplace(std::move(name), std::move(value));
}

}  // namespace

Fields ParseUrlEncoded(std::string_view text) {
  Fields fields;
  size_t parts = 0;
  Split(text, '&', [&](std::string_view part) {
    if (++parts > kMaxFields * 4) return false;  // a flood of empty parts ends the work
    if (part.empty()) return true;
    const size_t eq = part.find('=');
    const std::string_view name = part.substr(0, eq);
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1);
    // Each decoded byte uses at most three raw ones, so anything over 12288 could not pass Add and
    // is skipped undecoded.
    if (name.size() > kMaxFieldBytes * 3 || value.size() > kMaxFieldBytes * 3) return true;
    Add(fields, Decode(name), Decode(value));
    return true;
  });
  return fields;
}

Target ParseTarget(std::string_view target) {
  Target t;
  // Only the first question mark splits: /a+b%20c?x=1+2 gives the path "/a+b c" and x as "1 2".
  const size_t q = target.find('?');
  const std::string_view path = target.substr(0, q);
  // The path keeps "+" (only a query uses it for a space).
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && HexDigit(path[i + 1]) >= 0 &&
        HexDigit(path[i + 2]) >= 0) {
      t.path += static_cast<char>(HexDigit(path[i + 1]) * 16 + HexDigit(path[i + 2]));
      i += 2;
    } else {
      t.path += path[i];
    }
  }
  if (q != std::string_view::npos) t.query = ParseUrlEncoded(target.substr(q + 1));
  return t;
}

Fields ParseCookies(std::string_view header) {
  Fields fields;
  size_t parts = 0;
  Split(header, ';', [&](std::string_view part) {
    if (++parts > kMaxFields * 4) return false;
    part = Trim(part, " \t");
    const size_t eq = part.find('=');
    if (eq == std::string_view::npos) return true;
    std::string_view value = Trim(part.substr(eq + 1), " \t");
    // The size test keeps a lone quote from being taken as both ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    Add(fields, std::string(Trim(part.substr(0, eq), " \t")), std::string(value));
    return true;
  });
  return fields;
}

Language LanguageOf(std::string_view acceptLanguage) {
  double best = 0;
  Language language = Language::kEnglish;
  size_t parts = 0;
  Split(acceptLanguage, ',', [&](std::string_view part) {
    if (++parts > kMaxFields) return false;
    part = Trim(part, " \t");
    const size_t semi = part.find(';');
    const std::string_view tag = Trim(part.substr(0, semi), " \t");
    double q = 1;
    if (semi != std::string_view::npos) {
      std::string_view param = Trim(part.substr(semi + 1), " \t");
      if (param.size() > 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
        // strtod needs a terminated string, which a view does not promise.
        const std::string number(param.substr(2, 8));
        char* end = nullptr;
        q = std::strtod(number.c_str(), &end);
        // An unreadable or out-of-range weight becomes 0, and 0 never beats best, so that language
        // is ignored.
        if (end == number.c_str() || q < 0 || q > 1) q = 0;
      }
    }
    const std::string_view primary = tag.substr(0, tag.find('-'));
    auto is = [&](std::string_view code) {
      if (primary.size() != code.size()) return false;
      for (size_t i = 0; i < code.size(); ++i)
        if ((primary[i] | 0x20) != code[i]) return false;
      return true;
    };
    std::optional<Language> l;
    if (is("ru"))
      l = Language::kRussian;
    else if (is("en"))
      l = Language::kEnglish;
    // Strictly greater, so the earlier of two equal weights wins. For de,ru;q=0.5,en;q=0.8 the de
    // is passed over, ru sets best to 0.5 and en replaces it.
    if (l && q > best) {
      best = q;
      language = *l;
    }
    return true;
  });
  return language;
}

}  // namespace vantrel::web
