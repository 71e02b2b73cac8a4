// The product catalogue parser on any text: it gives a catalogue or one fault with a line inside
// the text, never a crash however deep the text nests; a catalogue it gives is written and read
// back as the same catalogue.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "quality/product_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vantrel::quality::CatalogueParse parsed = vantrel::quality::ParseCatalogue(text);
  const auto& catalogue = parsed.catalogue;
  if (!catalogue) {
    const auto lines = 1 + std::count(text.begin(), text.end(), '\n');
    const vantrel::Failure& error = parsed.failure;
    if (!error.failed() || error.text.empty() || error.line < 0 || error.line > lines) std::abort();
    return 0;
  }
  const std::string written = vantrel::quality::SerializeCatalogue(*catalogue);
  const auto again = vantrel::quality::ParseCatalogue(written).catalogue;
  if (!again || vantrel::quality::SerializeCatalogue(*again) != written) std::abort();
  for (const auto& p : catalogue->products())
    if (catalogue->Find(p.name) != &p) std::abort();
  return 0;
}
