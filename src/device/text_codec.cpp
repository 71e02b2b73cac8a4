#include "device/text_codec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "base/utf8.h"

namespace vantrel {
namespace {

std::string Convert(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::string out;
  out.resize(in.size() * 4 + 16);
  char* inPtr = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  while (inLeft > 0) {
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) break;  // cannot happen with the 4x room above
    // A byte or character the target lacks: write '?' and go on.
    if (outLeft == 0) break;
    *outPtr++ = '?';
    --outLeft;
    // Skip one input character (a whole UTF-8 sequence when converting from UTF-8).
    size_t skip = 1;
    if (std::string_view(from) == "UTF-8") {
      char32_t cp;
      skip = std::max<size_t>(utf8::Decode(std::string_view(inPtr, inLeft), 0, cp), 1);
    }
    inPtr += skip;
    inLeft -= skip;
  }
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view bytes) { return Convert("UTF-8", "CP1251", bytes); }

std::string Utf8ToCp1251(std::string_view utf8) { return Convert("CP1251", "UTF-8", utf8); }

std::string DisplayText(std::string_view text) { return utf8::ReplaceControls(text); }

}  // namespace vantrel
