/*
 * Reads, measures, converts and folds UTF-8 text. Decode is the strict reader and returns length 0
 * for bytes that are not UTF-8; its callers choose what happens then. IsValid and Inspect refuse
 * the text, the Latin-1 and UTF-16 converters go on one byte with U+FFFD, and Next passes on the
 * byte's own value. Length, Prefix and ReplaceControls scan the bytes without decoding.
 */
#include "base/utf8.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace vantrel::utf8 {

// The position i must be inside text, as text[i] is read unchecked. For E2 82 AC, value goes from
// 2 to 0x82 to 0x20AC, and the length is 3.
size_t Decode(std::string_view text, size_t i, char32_t& cp) {
  cp = 0xFFFD;
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t len;
  char32_t value;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, value = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, value = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, value = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  // The minimum refuses overlong forms: C0 AF would give 0x2F, which is below 0x80. Surrogates are
  // refused as well.
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  cp = value;
  return len;
}

char32_t Next(std::string_view text, size_t& i) {
  char32_t cp;
  const size_t len = Decode(text, i, cp);
  // Moving on by one byte even here lets callers' loops end. A stray E9 is returned as U+00E9.
  if (len == 0) return static_cast<unsigned char>(text[i++]);
  i += len;
  return cp;
}

bool IsValid(std::string_view text) {
  char32_t cp;
  for (size_t i = 0; i < text.size();) {
    const size_t len = Decode(text, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

size_t Length(std::string_view text) {
  size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// The cut falls where character n + 1 starts, so no sequence is split: one character of "éa" is
// the first two bytes.
std::string Prefix(std::string_view text, size_t n) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == n) return std::string(text.substr(0, i));
      ++count;
    }
  }
  return std::string(text);
}

Info Inspect(std::string_view text) {
  Info info;
  info.latin1 = true;
  size_t i = 0;
  // Most cells are plain ASCII: count those bytes without decoding.
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    // A NUL or a bad byte gives a default Info; the counts so far are dropped.
    if (b == 0) return Info{};
    if (b >= 0x80) break;
    ++i;
  }
  info.characters = i;
  info.utf16Units = i;
  while (i < text.size()) {
    char32_t cp;
    const size_t len = Decode(text, i, cp);
    if (len == 0 || cp == 0) return Info{};
    i += len;
    ++info.characters;
    // Characters above U+FFFF take a surrogate pair.
    info.utf16Units += cp > 0xFFFF ? 2 : 1;
    if (cp > 0xFF) info.latin1 = false;
  }
  info.valid = true;
  return info;
}

void AppendLatin1(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    const size_t len = Decode(text, i, cp);
    // Only the low byte is kept, so this suits texts whose characters are all at most U+00FF, as
    // Inspect's latin1 tells. U+20AC would become AC, and a bad byte becomes FD.
    out.push_back(static_cast<char>(cp & 0xFF));
    i += len ? len : 1;
  }
}

void AppendUtf16Le(std::string& out, std::string_view text) {
  auto put = [&out](char32_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  };
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    const size_t len = Decode(text, i, cp);
    i += len ? len : 1;
    if (cp > 0xFFFF) {
      // U+1F600 leaves 0xF600, which gives the units D83D and DE00, written as 3D D8 00 DE.
      cp -= 0x10000;
      put(0xD800 | (cp >> 10));
      put(0xDC00 | (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
}

void Append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // U+00E9 becomes C3 A9.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t FoldCase(char32_t cp) {
  if (cp > 0x10FFFF) return cp;
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT));
}

// Goes through UTF-16 because ICU's full folding works on whole UTF-16 strings. Unlike FoldCase it
// can lengthen a text: "ß" becomes "ss".
std::string FoldText(std::string_view text) {
  std::u16string units;
  units.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char32_t cp = Next(text, i);
    if (cp < 0x10000) {
      units += static_cast<char16_t>(cp);
    } else {
      units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  if (units.empty()) return {};
  // Full folding grows a text by at most three units per unit ("ΐ" -> three code points).
  std::u16string folded(units.size() * 3 + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()), units.data(),
                                  static_cast<int32_t>(units.size()), U_FOLD_CASE_DEFAULT, &status);
  // When ICU fails, the caller gets the text back unfolded.
  if (U_FAILURE(status) || n < 0) return std::string(text);
  std::string out;
  out.reserve(static_cast<size_t>(n) + text.size() / 4);
  const size_t count = static_cast<size_t>(n);
  for (size_t k = 0; k < count; ++k) {
    char32_t cp = folded[k];
    if (cp >= 0xD800 && cp < 0xDC00 && k + 1 < count) {
      const char32_t low = folded[k + 1];
      if (low >= 0xDC00 && low < 0xE000) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        ++k;
      }
    }
    Append(out, cp);
  }
  return out;
}

// Names that differ only in case or in the amount of blank space get the same key: " Ab\t c " and
// "AB C" both give "ab c".
std::string NameKey(std::string_view text) {
  std::string joined;
  bool blank = false;
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    const char32_t cp = Next(text, i);
    // A stray A0 byte counts as a blank too, since Next returns a bad byte's own value.
    if (cp == ' ' || cp == '\t' || cp == 0xA0) {
      blank = true;
      continue;
    }
    // A run of blanks is written only once another character follows, so blanks at the end are
    // dropped; those at the start are dropped because joined is still empty.
    if (blank && !joined.empty()) joined += ' ';
    blank = false;
    joined.append(text.substr(at, i - at));
  }
  return FoldText(joined);
}

std::string ReplaceControls(std::string_view text) {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Tab and line feed are replaced too.
    if (c < 0x20 || c == 0x7F) {
      out += kReplacement;
      continue;
    }
    // C1 controls are U+0080-U+009F, written C2 80 - C2 9F.
    if (c == 0xC2 && i + 1 < text.size()) {
      const unsigned char next = static_cast<unsigned char>(text[i + 1]);
      // In valid UTF-8, C2 occurs only as the first byte of a two-byte character, so this match
      // cannot fall inside a longer one.
      if (next >= 0x80 && next <= 0x9F) {
        out += kReplacement;
        // Skips the second byte, so that one control gives one U+FFFD.
        ++i;
        continue;
      }
    }
    out += static_cast<char>(c);
  }
  return out;
}

}  // namespace vantrel::utf8
