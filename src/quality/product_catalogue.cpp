/*
 * Turns the JSON text of the products file into a ProductCatalogue and back, and looks products up
 * by name or alias. LoadCatalogue reads the file and hands its text to ParseCatalogue, or writes
 * the defaults when the file is missing. ParseCatalogue checks the nesting, parses the JSON and
 * lets Reader build the specifications; Reader stops at the first wrong value by throwing a Fault
 * with the value's path. The parsed JSON carries no line numbers, so LineFinder then walks the
 * text again to turn that path into a line. Look-ups and the uniqueness check both compare names
 * through FoldForMatch.
 */
#include "quality/product_catalogue.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <variant>

#include "base/atomic_file.h"
#include "base/json_depth.h"
#include "base/utf8.h"
#include "base/xdg_folders.h"

namespace vantrel::quality {
namespace {

using nlohmann::json;
using PathStep = std::variant<std::string, size_t>;
using Path = std::vector<PathStep>;

// ---- where a value stands in the text ----

// Walks valid JSON text and notes the line where the value at `target` begins; where the
// whole path is not there, the line of its longest present start.
class LineFinder {
 public:
  // Both arguments are kept as a view and a reference, so they must outlive the finder. The
  // position and best line are never reset, so a finder serves one Find only.
  LineFinder(std::string_view text, const Path& target) : text_(text), target_(target) {}
  int Find() {
    Path path;
    Value(path);
    return bestLine_;
  }

 private:
  // The one place where line_ advances. That is enough because line breaks in valid JSON stand
  // only between tokens; inside a string they must be escaped.
  void Blank() {
    // strchr also finds the terminator of its list, so without the test for '\0' a zero byte would
    // count as a blank.
    while (pos_ < text_.size() && std::strchr(" \t\r\n", text_[pos_]) && text_[pos_] != '\0') {
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
  }
  std::string String() {  // at the opening quote; raw text, escapes kept
    std::string out;
    ++pos_;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      // A backslash takes the next character along with it, so the quote in "a\"b" does not end
      // the string.
      if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) out += text_[pos_++];
      out += text_[pos_++];
    }
    ++pos_;
    return out;
  }
  // Keeps the line of the deepest path so far that is a start of target_. At equal depth the first
  // line noted stays; the test of bestLine_ lets the empty path of the whole document in, whose
  // depth is 0 like the initial bestDepth_.
  void Note(const Path& path) {
    if (path.size() <= bestDepth_ && bestLine_ != 0) return;
    if (path.size() > target_.size()) return;
    for (size_t i = 0; i < path.size(); ++i)
      if (path[i] != target_[i]) return;
    bestDepth_ = path.size();
    bestLine_ = line_;
  }
  // Expects text the JSON parser has accepted: commas and colons are stepped over unchecked. It
  // recurses once per nesting level, which ParseCatalogue has capped beforehand, and hands path
  // back as it received it.
  void Value(Path& path) {
    Blank();
    if (pos_ >= text_.size()) return;
    Note(path);
    const char c = text_[pos_];
    if (c == '{') {
      ++pos_;
      for (;;) {
        Blank();
        if (pos_ >= text_.size() || text_[pos_] == '}') break;
        if (text_[pos_] == ',') {
          ++pos_;
          continue;
        }
        const int keyLine = line_;
        std::string key = String();
        Blank();
        ++pos_;  // the colon
        path.emplace_back(std::move(key));
        const int saved = line_;
        line_ = keyLine;  // a key's value counts from the key's line
        Note(path);
        // The real line must be back before the walk goes on, or every line after a value that
        // starts below its key would be counted too low.
        line_ = saved;
        Value(path);
        path.pop_back();
      }
      ++pos_;
    } else if (c == '[') {
      ++pos_;
      size_t index = 0;
      for (;;) {
        Blank();
        if (pos_ >= text_.size() || text_[pos_] == ']') break;
        if (text_[pos_] == ',') {
          ++pos_;
          continue;
        }
        path.emplace_back(index++);
        Value(path);
        path.pop_back();
      }
      ++pos_;
    } else if (c == '"') {
      String();
    } else {
      while (pos_ < text_.size() && !std::strchr(",]} \t\r\n", text_[pos_])) ++pos_;
    }
  }

  std::string_view text_;
  const Path& target_;
  size_t pos_ = 0;
  int line_ = 1;
  int bestLine_ = 0;
  size_t bestDepth_ = 0;
};

// Thrown by Reader and caught in ParseCatalogue. The path leads to the wrong value, or to the
// enclosing object when a member is missing, so that there is still a place in the text to point
// at.
struct Fault {
  Path path;
  std::string message;
};

// Keys are joined with dots and indices put in brackets: {"products", 0, "limits", 1, "min"} gives
// "products[0].limits[1].min". The empty path, the document itself, gives an empty text.
std::string PathText(const Path& path) {
  std::string out;
  for (const PathStep& step : path) {
    if (const auto* key = std::get_if<std::string>(&step))
      out += (out.empty() ? "" : ".") + *key;
    else
      out += "[" + std::to_string(std::get<size_t>(step)) + "]";
  }
  return out;
}

// ---- reading the document ----

class Reader {
 public:
  // Only a reference is kept, so the document must live until Read returns.
  explicit Reader(const json& doc) : doc_(doc) {}

  ProductCatalogue Read() {
    if (!doc_.is_object()) Fail({}, "the catalogue must be an object with \"products\"");
    const json* products = Member(doc_, {}, "products", true);
    if (!products->is_array()) Fail({"products"}, "\"products\" must be a list");
    ProductCatalogue catalogue;
    for (size_t i = 0; i < products->size(); ++i)
      catalogue.products().push_back(Product((*products)[i], {"products", i}));
    // Needs the whole list, since a name can clash with that of any earlier product.
    CheckUnique(catalogue);
    return catalogue;
  }

 private:
  [[noreturn]] static void Fail(Path path, std::string message) {
    throw Fault{std::move(path), std::move(message)};
  }
  static Path Child(const Path& path, PathStep step) {
    Path out = path;
    out.push_back(std::move(step));
    return out;
  }
  // Null means the key is absent, which only happens when it is not required. A key present with a
  // JSON null gives a valid pointer, so the callers decide what null means.
  static const json* Member(const json& object, const Path& path, const char* key, bool required) {
    const auto it = object.find(key);
    if (it == object.end()) {
      if (required) Fail(path, std::string("\"") + key + "\" is missing");
      return nullptr;
    }
    return &*it;
  }
  // An absent optional text reads as empty, but a JSON null is refused as not being a text.
  static std::string Text(const json& object, const Path& path, const char* key, bool required) {
    const json* v = Member(object, path, key, required);
    if (!v) return {};
    if (!v->is_string()) Fail(Child(path, key), std::string("\"") + key + "\" must be a text");
    return v->get<std::string>();
  }
  // Unlike Text, this takes a JSON null as absent: "max": null is the same as no "max" at all.
  static std::optional<double> Number(const json& object, const Path& path, const char* key) {
    const json* v = Member(object, path, key, false);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_number()) Fail(Child(path, key), std::string("\"") + key + "\" must be a number");
    return v->get<double>();
  }

  ProductSpec Product(const json& p, const Path& path) {
    if (!p.is_object()) Fail(path, "a product must be an object");
    ProductSpec spec;
    spec.name = Text(p, path, "name", true);
    // Tested after folding, so a name of blanks alone is refused too; Find could never match it,
    // as it gives up on an empty key.
    if (FoldForMatch(spec.name).empty()) Fail(Child(path, "name"), "the product name is empty");
    spec.standard = Text(p, path, "standard", false);
    spec.description = Text(p, path, "description", false);
    if (const json* aliases = Member(p, path, "aliases", false)) {
      const Path at = Child(path, "aliases");
      if (!aliases->is_array()) Fail(at, "\"aliases\" must be a list of texts");
      for (size_t i = 0; i < aliases->size(); ++i) {
        if (!(*aliases)[i].is_string()) Fail(Child(at, i), "an alias must be a text");
        spec.aliases.push_back((*aliases)[i].get<std::string>());
      }
    }
    if (const json* limits = Member(p, path, "limits", false)) {
      const Path at = Child(path, "limits");
      if (!limits->is_array()) Fail(at, "\"limits\" must be a list");
      for (size_t i = 0; i < limits->size(); ++i) {
        Limit limit = LimitAt((*limits)[i], Child(at, i));
        // Asked before the new limit is added, so it finds only earlier ones. LimitOf returns the
        // first match, and a second limit of the same quantity would be hidden from its callers.
        if (spec.LimitOf(limit.quantity))
          Fail(Child(Child(at, i), "quantity"),
               std::string("a second limit of ") + InfoOf(limit.quantity).key);
        spec.limits.push_back(limit);
      }
    }
    return spec;
  }

  // Reads one limit and checks it within itself; whether its quantity is already limited is for
  // Product to check.
  Limit LimitAt(const json& l, const Path& path) {
    if (!l.is_object()) Fail(path, "a limit must be an object");
    Limit limit;
    const std::string key = Text(l, path, "quantity", true);
    const std::optional<Quantity> q = QuantityOfKey(key);
    if (!q) {
      std::string known;
      for (const QuantityInfo& info : kQuantities)
        known += std::string(known.empty() ? "" : ", ") + info.key;
      Fail(Child(path, "quantity"), "unknown quantity \"" + key + "\" (known: " + known + ")");
    }
    limit.quantity = *q;
    limit.min = Number(l, path, "min");
    limit.max = Number(l, path, "max");
    if (!limit.min && !limit.max) Fail(path, "a limit needs \"min\" or \"max\"");
    // Equal bounds are allowed: min 95 with max 95 accepts a single value.
    if (limit.min && limit.max && *limit.min > *limit.max)
      Fail(Child(path, "min"), "\"min\" is above \"max\"");
    const json* unit = Member(l, path, "unit", false);
    // An absent unit takes the quantity's own, while an explicit "" stays empty, so a catalogue
    // can leave the unit out of the printed limit.
    if (unit) {
      if (!unit->is_string()) Fail(Child(path, "unit"), "\"unit\" must be a text");
      limit.unit = unit->get<std::string>();
    } else {
      limit.unit = InfoOf(*q).unit;
    }
    // No band means 0, which makes Judge skip the borderline test. Repeatability instead stays
    // empty when absent, because 0 is a limit of its own there: any shown range above it is
    // flagged.
    limit.band = Number(l, path, "band").value_or(0);
    if (limit.band < 0) Fail(Child(path, "band"), "\"band\" must not be negative");
    limit.repeatability = Number(l, path, "repeatability");
    if (limit.repeatability && *limit.repeatability < 0)
      Fail(Child(path, "repeatability"), "\"repeatability\" must not be negative");
    return limit;
  }

  // One look-up a name: linear in the number of products and names.
  static void CheckUnique(const ProductCatalogue& catalogue) {
    std::unordered_map<std::string, size_t> seen;
    for (size_t i = 0; i < catalogue.products().size(); ++i) {
      const ProductSpec& p = catalogue.products()[i];
      std::vector<std::string> names{p.name};
      names.insert(names.end(), p.aliases.begin(), p.aliases.end());
      for (const std::string& n : names) {
        // emplace keeps the first owner of a key. A product may repeat its own name among its
        // aliases, as the index is then the same; if products 0 and 1 both carry "AI-92", the
        // fault is reported at product 1 and names product 0.
        const auto [at, added] = seen.emplace(FoldForMatch(n), i);
        if (!added && at->second != i)
          Fail({"products", i}, "\"" + n + "\" also names product \"" +
                                    catalogue.products()[at->second].name + "\"");
      }
    }
  }

  const json& doc_;
};

// Sets a minimum only: max and repeatability stay empty and the band 0, so a default limit gives
// pass or fail but never borderline.
void AddLimit(ProductSpec& p, Quantity q, double min) {
  Limit l;
  l.quantity = q;
  l.min = min;
  l.unit = InfoOf(q).unit;
  p.limits.push_back(l);
}

ProductSpec Product(std::string name, std::vector<std::string> aliases, std::string description,
                    std::string standard) {
  ProductSpec p;
  p.name = std::move(name);
  p.aliases = std::move(aliases);
  p.description = std::move(description);
  p.standard = std::move(standard);
  return p;
}

}  // namespace

// The pointer leads into limits and is good only until that vector changes or the specification
// goes away.
const Limit* ProductSpec::LimitOf(Quantity q) const {
  for (const Limit& l : limits)
    if (l.quantity == q) return &l;
  return nullptr;
}

std::string FoldForMatch(std::string_view text) { return utf8::NameKey(text); }

// Goes through the products in order, folding each name as it compares, and returns the first
// match. The pointer leads into products_, so adding or removing products can invalidate it.
const ProductSpec* ProductCatalogue::Find(std::string_view typed) const {
  const std::string key = FoldForMatch(typed);
  // Blank input names nothing; without this test it would match a product that has a blank alias.
  if (key.empty()) return nullptr;
  for (const ProductSpec& p : products_) {
    if (FoldForMatch(p.name) == key) return &p;
    for (const std::string& a : p.aliases)
      if (FoldForMatch(a) == key) return &p;
  }
  return nullptr;
}

std::vector<std::string> ProductCatalogue::NamesOf(std::string_view typed) const {
  const ProductSpec* p = Find(typed);
  if (!p) return {};
  std::vector<std::string> names = {p->name};
  names.insert(names.end(), p->aliases.begin(), p->aliases.end());
  return names;
}

// The aliases hold the Cyrillic spellings beside the Latin ones because case folding does not make
// letters of different alphabets equal. Names and aliases must stay unique across products: the
// list is written to the file, and CheckUnique would refuse a clash at the next load.
ProductCatalogue DefaultCatalogue() {
  std::vector<ProductSpec> products;
  ProductSpec p = Product("Euro 95", {"EN 228 95", "Unleaded 95"}, "Unleaded petrol 95", "EN 228");
  AddLimit(p, Quantity::kRon, 95.0);
  AddLimit(p, Quantity::kMon, 85.0);
  products.push_back(p);
  // Assigning a fresh specification also empties the limits of the previous product, which was
  // copied into the list.
  p = Product("AI-92", {"\u0410\u0418-92", "AI92", "\u0410\u041892"}, "Unleaded petrol AI-92",
              "GOST 32513");
  AddLimit(p, Quantity::kRon, 92.0);
  AddLimit(p, Quantity::kMon, 83.0);
  products.push_back(p);
  p = Product("AI-95", {"\u0410\u0418-95", "AI95", "\u0410\u041895"}, "Unleaded petrol AI-95",
              "GOST 32513");
  AddLimit(p, Quantity::kRon, 95.0);
  AddLimit(p, Quantity::kMon, 85.0);
  products.push_back(p);
  p = Product("AI-98", {"\u0410\u0418-98", "AI98", "\u0410\u041898"}, "Unleaded petrol AI-98",
              "GOST 32513");
  AddLimit(p, Quantity::kRon, 98.0);
  AddLimit(p, Quantity::kMon, 88.0);
  products.push_back(p);
  p = Product("Diesel EN 590", {"EN 590", "EN590"}, "Diesel fuel", "EN 590");
  AddLimit(p, Quantity::kCetane, 51.0);
  products.push_back(p);
  // The Russian diesel standards: GOST 32511 is the equivalent of EN 590; GOST 305 holds the
  // grades summer (L), inter-season (E), winter (Z) and arctic (A) alike.
  p = Product(
      "DT GOST 32511",
      {"\u0414\u0422 \u0413\u041E\u0421\u0422 32511", "GOST 32511", "\u0414\u0422-\u041B-\u041A5",
       "\u0414\u0422-\u0415-\u041A5", "\u0414\u0422-\u0417-\u041A5", "\u0414\u0422-\u0410-\u041A5"},
      "Diesel fuel EURO, grades K5", "GOST 32511");
  AddLimit(p, Quantity::kCetane, 51.0);
  products.push_back(p);
  p = Product("DT GOST 305",
              {"\u0414\u0422 \u0413\u041E\u0421\u0422 305", "GOST 305", "\u0414\u0422-\u041B",
               "\u0414\u0422-\u0415", "\u0414\u0422-\u0417", "\u0414\u0422-\u0410"},
              "Diesel fuel, all grades", "GOST 305");
  AddLimit(p, Quantity::kCetane, 45.0);
  products.push_back(p);
  p = Product("No. 2-D", {"2-D", "D975 2-D", "Diesel No. 2"}, "Diesel fuel oil No. 2-D",
              "ASTM D975");
  AddLimit(p, Quantity::kCetane, 40.0);
  products.push_back(p);
  return ProductCatalogue(std::move(products));
}

CatalogueParse ParseCatalogue(std::string_view text) {
  CatalogueParse out;
  // Fills in the failure and moves out away, so each caller has to return the result at once.
  auto fault = [&out](int line, std::string what) {
    out.failure = Failure::Of(Failure::Kind::kBadLine, std::move(what));
    out.failure.line = line;
    return std::move(out);
  };
  // Nesting counted before anything is built from the text: a catalogue is five levels deep,
  // and a deeper text is refused at the line where it goes too deep.
  if (const std::optional<size_t> deep = JsonTooDeepAt(text, kMaxCatalogueDepth)) {
    return fault(1 + static_cast<int>(std::count(
                         text.begin(), text.begin() + static_cast<std::ptrdiff_t>(*deep), '\n')),
                 "nested more than " + std::to_string(kMaxCatalogueDepth) +
                     " levels deep; a catalogue is a list of products with their limits");
  }
  json doc;
  try {
    doc = json::parse(text.begin(), text.end());
  } catch (const json::parse_error& e) {
    // The byte the parser stopped at (1-based) gives the line.
    const size_t end = std::min(e.byte > 0 ? e.byte - 1 : 0, text.size());
    // The library puts its exception id in brackets before the message; the text is kept from
    // "parse error" on.
    std::string what = e.what();
    const size_t cut = what.find("parse error");
    return fault(
        1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(end), '\n')),
        "not valid JSON: " + (cut == std::string::npos ? what : what.substr(cut)));
  } catch (const json::exception& e) {
    // A number beyond what a double holds ("1E400"): the parser names the number but not its
    // place, so the line is that of the number's first appearance.
    const std::string what = e.what();
    const size_t open = what.find('\'');
    const size_t close = open == std::string::npos ? open : what.find('\'', open + 1);
    const size_t at = close == std::string::npos
                          ? std::string_view::npos
                          : text.find(std::string_view(what).substr(open + 1, close - open - 1));
    const size_t cut = what.find("] ");
    return fault(
        1 + static_cast<int>(std::count(
                text.begin(),
                text.begin() + static_cast<long>(at == std::string_view::npos ? 0 : at), '\n')),
        "not valid JSON: " + (cut == std::string::npos ? what : what.substr(cut + 2)));
  }
  try {
    // Read either returns a complete catalogue or throws, so after a fault out.catalogue is still
    // empty.
    out.catalogue = Reader(doc).Read();
    return out;
  } catch (const Fault& f) {
    const std::string at = PathText(f.path);
    return fault(LineFinder(text, f.path).Find(), (at.empty() ? "" : at + ": ") + f.message);
  }
}

// Writes what ParseCatalogue reads back. Absent bounds, a zero band and an absent repeatability
// are left out, as reading restores them the same way. The texts must be valid UTF-8, because dump
// throws on anything else.
std::string SerializeCatalogue(const ProductCatalogue& catalogue) {
  json products = json::array();
  for (const ProductSpec& p : catalogue.products()) {
    json limits = json::array();
    for (const Limit& l : p.limits) {
      json limit = json::object();
      limit["quantity"] = InfoOf(l.quantity).key;
      if (l.min) limit["min"] = *l.min;
      if (l.max) limit["max"] = *l.max;
      // Written even when empty: if it were left out, a freezing temperature limit with the unit
      // "" would come back with the default degree sign.
      limit["unit"] = l.unit;
      if (l.band > 0) limit["band"] = l.band;
      if (l.repeatability) limit["repeatability"] = *l.repeatability;
      limits.push_back(limit);
    }
    json product = json::object();
    product["name"] = p.name;
    product["aliases"] = p.aliases;
    product["description"] = p.description;
    product["standard"] = p.standard;
    product["limits"] = limits;
    products.push_back(product);
  }
  json doc = json::object();
  doc["products"] = products;
  return doc.dump(2) + "\n";
}

std::string DefaultCataloguePath() { return XdgConfigHome() + "/vantrel/products.json"; }

Failure SaveCatalogue(const std::string& path, const ProductCatalogue& catalogue) {
  return ReplaceFileContents(path, SerializeCatalogue(catalogue));
}

CatalogueLoad LoadCatalogue(const std::string& path) {
  CatalogueLoad load;
  // Only a regular file, never a FIFO or a device, and bounded: a hand-edited file is small.
  const FileRead read = ReadRegularFile(path, kMaxCatalogueBytes);
  if (!read.ok()) {
    // Only a missing file leads to the defaults. One that exists but cannot be read must not be
    // replaced, since it may hold the operator's own limits.
    if (read.outcome != FileRead::Outcome::kMissing) {
      load.failure = Failure::Of(Failure::Kind::kFile, read.Describe(path));
      return load;
    }
    // First use: make the folders and write the defaults.
    const std::string folder = FolderOf(path);
    // Makes each leading part of the folder in turn: "/a/b" gives "/a", then "/a/b". Starting at 1
    // steps over the root slash, which would give an empty name. A part that already exists is no
    // failure.
    for (size_t at = 1; at <= folder.size(); ++at) {
      if (at == folder.size() || folder[at] == '/') {
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
          load.failure = Failure::Of(Failure::Kind::kFile, part + ": " + std::strerror(errno));
          return load;
        }
      }
    }
    load.catalogue = DefaultCatalogue();
    // The catalogue is set before saving, so a failed write still returns usable defaults, with
    // created left false.
    load.failure = SaveCatalogue(path, *load.catalogue);
    if (load.failure.failed()) return load;  // the defaults still judge this run
    load.created = true;
    return load;
  }
  CatalogueParse parsed = ParseCatalogue(read.content);
  load.catalogue = std::move(parsed.catalogue);
  if (parsed.failure.failed()) {
    load.failure = std::move(parsed.failure);
    // Puts the place in front in the form "products.json:12: what", leaving the number out when
    // the line is 0. The line itself stays in failure.line.
    load.failure.text =
        path + (load.failure.line > 0 ? ":" + std::to_string(load.failure.line) : std::string()) +
        ": " + load.failure.text;
  }
  return load;
}

}  // namespace vantrel::quality
