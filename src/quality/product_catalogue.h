#pragma once
// The catalogue of product specifications: which standard a product is judged by and the
// limits it sets per quantity. It lives in a JSON file the operator may edit by hand; a file
// that cannot be read is reported (with its line) and never written over.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "quality/quantities.h"

namespace vantrel::quality {

struct Limit {
  Quantity quantity = Quantity::kRon;
  std::optional<double> min;
  std::optional<double> max;
  std::string unit;                     // as the protocol prints it; the quantity's by default
  double band = 0;                      // results inside the limit but this close are borderline
  std::optional<double> repeatability;  // a sample's range above it is flagged
};

struct ProductSpec {
  std::string name;
  std::vector<std::string> aliases;
  std::string description;
  std::string standard;  // designation of the standard, e.g. "EN 228"
  std::vector<Limit> limits;

  const Limit* LimitOf(Quantity q) const;
};

// Text folded for matching: surrounding blanks dropped, runs of blanks as one, Unicode case
// folding (every alphabet).
std::string FoldForMatch(std::string_view text);

class ProductCatalogue {
 public:
  ProductCatalogue() = default;
  explicit ProductCatalogue(std::vector<ProductSpec> products) : products_(std::move(products)) {}

  // The product whose name or an alias matches the typed text, regardless of case.
  const ProductSpec* Find(std::string_view typed) const;
  // Every name of the product the typed text names (its name and aliases); none when the
  // catalogue has no such product. What a search by product looks for.
  std::vector<std::string> NamesOf(std::string_view typed) const;
  const std::vector<ProductSpec>& products() const { return products_; }
  std::vector<ProductSpec>& products() { return products_; }

 private:
  std::vector<ProductSpec> products_;
};

// The catalogue written on first use: well-known minimum limits only.
ProductCatalogue DefaultCatalogue();

// Bounds of the file: its size, and how deep objects and lists may nest (the catalogue itself
// is five levels deep).
inline constexpr size_t kMaxCatalogueBytes = size_t{32} << 20;
inline constexpr size_t kMaxCatalogueDepth = 32;

// The file's text (UTF-8 JSON) to a catalogue, or the first fault with its line: a syntax
// error, a wrong type, an unknown quantity, a limit with neither minimum nor maximum or with
// the minimum above the maximum, a name or alias two products share.
struct CatalogueParse {
  std::optional<ProductCatalogue> catalogue;  // empty when the text is faulty
  // kBadLine: what is wrong, and its line (1-based; 0 when the fault has no place in the text).
  Failure failure;
};
CatalogueParse ParseCatalogue(std::string_view text);
std::string SerializeCatalogue(const ProductCatalogue& catalogue);

// $XDG_CONFIG_HOME/vantrel/products.json, $HOME/.config/vantrel/products.json without it.
std::string DefaultCataloguePath();

struct CatalogueLoad {
  std::optional<ProductCatalogue> catalogue;  // empty when the file is faulty
  bool created = false;                       // the defaults were just written
  // kBadLine "<path>:<line>: <what>" (with the line), or kFile with why the file could not be
  // read or made; when the defaults could not be written, the catalogue holds them all the same.
  Failure failure;
};
// Reads the catalogue; a missing file is created with the defaults (atomically, folders made
// as needed). A faulty file is left exactly as it is.
CatalogueLoad LoadCatalogue(const std::string& path);
// Replaces the file atomically; kFile with why when it could not be written.
Failure SaveCatalogue(const std::string& path, const ProductCatalogue& catalogue);

}  // namespace vantrel::quality
