#pragma once
// UTF-8, the program's one text encoding inside and in the files it writes: checking, counting
// and cutting by characters (code points), decoding, and the forms the workbook stores (Latin-1
// "compressed" strings, UTF-16LE).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::utf8 {

// The code point at text[i] and its length in bytes; 0 (cp U+FFFD) when no well-formed
// sequence starts there (overlong forms, surrogates and values past U+10FFFF are not UTF-8).
size_t Decode(std::string_view text, size_t i, char32_t& cp);
// The code point at text[i], moving i past it; a byte that starts no well-formed sequence is
// taken as the code point of its own value (for comparing texts that may be malformed).
char32_t Next(std::string_view text, size_t& i);

// Appends a code point (at most U+10FFFF) as UTF-8.
void Append(std::string& out, char32_t cp);
// The Unicode simple case folding of one code point (ICU's), for every alphabet: "Ә" -> "ә",
// "Ł" -> "ł", "Α" -> "α", "Я" -> "я"; a code point without a case as it is.
char32_t FoldCase(char32_t cp);
// The Unicode full case folding of a text (ICU's), for matching names without regard to case
// ("Straße" and "STRASSE" fold alike). A byte that starts no well-formed sequence is taken as
// the code point of its own value, as Next does.
std::string FoldText(std::string_view text);
// A name as it is matched: surrounding blanks (space, tab, no-break space) dropped, runs of
// blanks as one space, and folded as FoldText does.
std::string NameKey(std::string_view text);

bool IsValid(std::string_view text);
// Characters (code points) of a UTF-8 text: the bytes that are not continuation bytes.
size_t Length(std::string_view text);
// The first n characters of a UTF-8 text.
std::string Prefix(std::string_view text, size_t n);

struct Info {
  bool valid = false;     // well-formed UTF-8 without U+0000
  bool latin1 = false;    // every character is at most U+00FF (fits a compressed string)
  size_t characters = 0;  // code points
  size_t utf16Units = 0;  // UTF-16 units (characters above U+FFFF take two)
};
Info Inspect(std::string_view text);

// The text made safe to show on a terminal or in a cell: control characters (C0, DEL and C1,
// escape among them) become U+FFFD; everything else stays.
std::string ReplaceControls(std::string_view text);

// Appends the text as Latin-1 bytes; only for text whose Inspect result says latin1.
void AppendLatin1(std::string& out, std::string_view text);
// Appends the text as UTF-16LE; only for valid text.
void AppendUtf16Le(std::string& out, std::string_view text);

}  // namespace vantrel::utf8
