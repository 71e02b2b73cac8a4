// The catalogue file: defaults on first use, round trip, faults reported with their line and
// the file never written over.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "failure_check.h"
#include "quality/product_catalogue.h"
#include "test_files.h"

namespace vantrel::quality {
namespace {

namespace fs = std::filesystem;

using test::ReadBytes;
using test::Succeeded;

// Takes the product catalogue's JSON file through loading, saving and parsing, mostly on real
// files in a scratch folder. The fixture names a path two folders deep that does not exist until a
// test writes it or a first load creates it. Texts go to disk or straight to the parser, and the
// tests compare the catalogue that comes out, the failure with its line, and the bytes left
// behind. One test changes an environment variable of the whole process and has to put it back.
class CatalogueFile : public ::testing::Test {
 protected:
  // The scratch folder starts without config/vantrel, so the folders are made first. A second call
  // replaces the earlier text, which the loop over the faulty texts relies on.
  void Write(const std::string& text) {
    fs::create_directories(fs::path(path_).parent_path());
    test::WriteBytes(path_, text);
  }
  // Must stay ahead of the two paths below: members are initialised in the order they are
  // declared, and both paths are built from this one's.
  test::TempDir scratch_;
  const std::string dir_ = scratch_.Path();
  const std::string path_ = dir_ + "/config/vantrel/products.json";
};

TEST_F(CatalogueFile, FirstUseWritesTheDefaultsAndReadsThemBack) {
  // Nothing exists at this path yet, not even its folders, so this load has to make both.
  CatalogueLoad load = LoadCatalogue(path_);
  ASSERT_TRUE(load.catalogue) << load.failure.text;
  EXPECT_TRUE(load.created);
  EXPECT_TRUE(Succeeded(load.failure));
  ASSERT_TRUE(fs::exists(path_));

  // Exactly the well-known minimum limits.
  struct Expect {
    const char* product;
    const char* standard;
    std::vector<std::pair<Quantity, double>> minima;
  } expected[] = {
      {"Euro 95", "EN 228", {{Quantity::kRon, 95.0}, {Quantity::kMon, 85.0}}},
      {"AI-92", "GOST 32513", {{Quantity::kRon, 92.0}, {Quantity::kMon, 83.0}}},
      {"AI-95", "GOST 32513", {{Quantity::kRon, 95.0}, {Quantity::kMon, 85.0}}},
      {"AI-98", "GOST 32513", {{Quantity::kRon, 98.0}, {Quantity::kMon, 88.0}}},
      {"Diesel EN 590", "EN 590", {{Quantity::kCetane, 51.0}}},
      {"DT GOST 32511", "GOST 32511", {{Quantity::kCetane, 51.0}}},
      {"DT GOST 305", "GOST 305", {{Quantity::kCetane, 45.0}}},
      {"No. 2-D", "ASTM D975", {{Quantity::kCetane, 40.0}}},
  };
  const auto& products = load.catalogue->products();
  // An ASSERT, because the loop below indexes the expected table with the product's number: one
  // product too many would read past its end. The count of limits is held the same way before the
  // inner loop.
  ASSERT_EQ(products.size(), std::size(expected));
  for (size_t i = 0; i < products.size(); ++i) {
    SCOPED_TRACE(expected[i].product);
    EXPECT_EQ(products[i].name, expected[i].product);
    EXPECT_EQ(products[i].standard, expected[i].standard);
    ASSERT_EQ(products[i].limits.size(), expected[i].minima.size());
    for (size_t k = 0; k < products[i].limits.size(); ++k) {
      const Limit& l = products[i].limits[k];
      EXPECT_EQ(l.quantity, expected[i].minima[k].first);
      // The limit is optional, and an empty one never equals a number, so this also proves that a
      // minimum is there. Exact comparison works because these whole numbers have an exact double.
      EXPECT_EQ(l.min, expected[i].minima[k].second);
      EXPECT_FALSE(l.max);
      EXPECT_EQ(l.band, 0);
      EXPECT_FALSE(l.repeatability);
    }
  }

  // Read again: the same catalogue, nothing written.
  const std::string before = ReadBytes(path_);
  load = LoadCatalogue(path_);
  ASSERT_TRUE(load.catalogue);
  EXPECT_FALSE(load.created);
  // Compares the reloaded catalogue, written out again, with the bytes of the first save: a value
  // lost or reordered in either direction would show here.
  EXPECT_EQ(SerializeCatalogue(*load.catalogue), before);
}

TEST_F(CatalogueFile, HandEditedEntriesSurviveARoundTrip) {
  Write(R"({
  "products": [
    {"name": "\u0414\u0422-\u0417", "aliases": ["DT-Z"], "standard": "GOST 32511",
     "limits": [
       {"quantity": "cn", "min": 45, "band": 0.5, "repeatability": 1.2},
       {"quantity": "FT", "max": -25.0}
     ]}
  ]
})");
  CatalogueLoad load = LoadCatalogue(path_);
  ASSERT_TRUE(load.catalogue) << load.failure.text;
  const ProductSpec* p = load.catalogue->Find("\u0434\u0442-\u0437");  // lower-case Cyrillic
  ASSERT_TRUE(p);
  // Compares addresses, not contents: the name and the alias must lead to the same entry of the
  // catalogue.
  EXPECT_EQ(p, load.catalogue->Find("dt-z"));
  ASSERT_EQ(p->limits.size(), 2u);
  EXPECT_EQ(p->limits[0].band, 0.5);
  EXPECT_EQ(p->limits[0].repeatability, 1.2);
  EXPECT_EQ(p->limits[1].unit, "\u00B0C");  // the quantity's unit when none is given

  const Failure saved = SaveCatalogue(path_, *load.catalogue);
  ASSERT_FALSE(saved.failed()) << saved.text;
  const CatalogueParse again = ParseCatalogue(ReadBytes(path_));
  ASSERT_TRUE(again.catalogue) << again.failure.text;
  // The hand-edited layout need not survive, so the two catalogues are compared in their
  // serialized form and not with the text written above.
  EXPECT_EQ(SerializeCatalogue(*again.catalogue), SerializeCatalogue(*load.catalogue));
}

TEST_F(CatalogueFile, FaultsNameTheirLineAndLeaveTheFileAlone) {
  struct Case {
    const char* text;
    int line;
    const char* message;  // what the reported text contains
  } cases[] = {
      {"{\n  \"products\": [\n    {\"name\": \"A\",}\n  ]\n}\n", 3, "not valid JSON"},
      {"{\n  \"products\": [\n", 3, "not valid JSON"},
      {"{\n  \"products\": [\n    {\"name\": \"A\"},\n    {\"name\": 7}\n  ]\n}\n", 4,
       "products[1].name: \"name\" must be a text"},
      {"{\"products\": [\n {\"name\": \"A\",\n  \"limits\": [\n   {\"quantity\": \"RVP\", \"min\": "
       "1}\n"
       "]}]}",
       4, "unknown quantity \"RVP\""},
      {"{\"products\": [\n {\"name\": \"A\", \"limits\": [\n  {\"quantity\": \"RON\"}]}]}", 3,
       "needs \"min\" or \"max\""},
      {"{\"products\": [{\"name\": \"A\", \"limits\": [\n{\"quantity\": \"RON\",\n \"min\": 9,\n"
       " \"max\": 8}]}]}",
       3, "\"min\" is above \"max\""},
      {"{\"products\": [\n{\"name\": \"AI-92\"},\n{\"name\": \"B\", \"aliases\": [\"ai-92\"]}]}", 3,
       "\"ai-92\" also names product \"AI-92\""},
      {"[]", 1, "must be an object"},
      // A number no double holds: a fault of the file, not of the program.
      {"{\"products\": [\n{\"name\": \"A\", \"limits\": [\n{\"quantity\": \"RON\", \"min\": "
       "1E400}]}]}",
       3, "not valid JSON: number overflow"},
      // Nested far deeper than any catalogue: refused where it goes too deep, not parsed.
      {"{\"products\": [\n{\"name\": \"A\", \"x\": "
       "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]"
       "]]]]]]]]]]]]]]]]}]}",
       2, "nested more than 32 levels deep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write(c.text);
    const CatalogueLoad load = LoadCatalogue(path_);
    EXPECT_FALSE(load.catalogue);
    // Searching backwards from position 0 can match only at the start, so the text must open with
    // path, line and colon. The colon after the number keeps an expected 3 from matching a
    // reported 31.
    EXPECT_EQ(load.failure.text.rfind(path_ + ":" + std::to_string(c.line) + ": ", 0), 0u)
        << load.failure.text;
    EXPECT_NE(load.failure.text.find(c.message), std::string::npos) << load.failure.text;
    EXPECT_EQ(ReadBytes(path_), c.text);  // never replaced by the defaults
  }
}

// What is not a catalogue file at all is named for what it is, and left alone: a folder, a FIFO
// (no wait for a writer), a device, a text nested without end (no stack overflow), a file past
// the size bound.
TEST_F(CatalogueFile, WhatIsNoFileOrTooMuchIsRefusedForWhatItIs) {
  fs::create_directories(fs::path(path_).parent_path());
  const std::string fifo = dir_ + "/fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = dir_ + "/zero.json";
  // The link itself is harmless; what counts is the device behind it, which never comes to an end
  // when read.
  fs::create_symlink("/dev/zero", zero);
  const std::string deep = dir_ + "/deep.json";
  // All on one line, hence the ":1:" expected below, however deep the nesting goes.
  test::WriteBytes(deep, std::string(100000, '[') + std::string(100000, ']'));
  const std::string huge = dir_ + "/huge.json";
  // One byte over the bound, the smallest file that must be refused. Being all blanks, it would
  // give a different failure if it were parsed.
  test::WriteBytes(huge, std::string(kMaxCatalogueBytes + 1, ' '));
  const struct {
    std::string path, error;
  } cases[] = {
      {dir_ + "/config", dir_ + "/config is a folder, not a file"},
      {fifo, fifo + " is not a regular file"},
      {zero, zero + " is not a regular file"},
      {deep, deep + ":1: nested more than 32 levels deep"},
      {huge, huge + " is larger than 32 MiB and is not read"},
  };
  for (const auto& c : cases) {
    const CatalogueLoad load = LoadCatalogue(c.path);
    EXPECT_FALSE(load.catalogue) << c.path;
    // A path that is refused must not be treated like a missing file, which would get the
    // defaults.
    EXPECT_FALSE(load.created) << c.path;
    EXPECT_TRUE(load.failure.text.starts_with(c.error)) << load.failure.text;
  }
  EXPECT_TRUE(fs::is_directory(dir_ + "/config"));
}

// Many products are read in one pass: a name two of them share is found however far apart.
TEST_F(CatalogueFile, ManyProductsAndADuplicateFarAway) {
  // The list is left open after a trailing comma, so that each parse below can close it with a
  // last product of its own.
  std::string text = "{\"products\": [\n";
  for (int i = 0; i < 50000; ++i)
    text += "{\"name\": \"P" + std::to_string(i) + "\", \"aliases\": [\"Q" + std::to_string(i) +
            "\"]},\n";
  CatalogueParse parsed = ParseCatalogue(text + "{\"name\": \"last\"}]}");
  ASSERT_TRUE(parsed.catalogue) << parsed.failure.text;
  EXPECT_EQ(parsed.catalogue->products().size(), 50001u);
  // Product i has the alias "Q" and its number, so "q49999", found without regard to case, is the
  // entry at index 49999. The bare "last" product follows it at index 50000.
  EXPECT_EQ(parsed.catalogue->Find("q49999"), &parsed.catalogue->products()[49999]);
  parsed = ParseCatalogue(text + "{\"name\": \"q7\"}]}");
  EXPECT_FALSE(parsed.catalogue);
  EXPECT_EQ(parsed.failure.kind, Failure::Kind::kBadLine);
  EXPECT_EQ(parsed.failure.line, 50002);
  // The parser is given text and no path, so its failure keeps the line in a field of its own. The
  // "path:line:" opening appears in the text when a file is loaded.
  EXPECT_EQ(parsed.failure.text, "products[50000]: \"q7\" also names product \"P7\"");
}

TEST_F(CatalogueFile, PathFollowsTheConfigurationFolder) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied before the first setenv, which may invalidate the pointer getenv returned. After that
  // the pointer serves only to tell whether the variable was set at all.
  const std::string keep = saved ? saved : "";
  ::setenv("XDG_CONFIG_HOME", (dir_ + "/cfg").c_str(), 1);
  EXPECT_EQ(DefaultCataloguePath(), dir_ + "/cfg/vantrel/products.json");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
  // Only the tail is checked, as the home folder in front of it differs between machines. These
  // checks are EXPECTs so that a failure still reaches the lines that restore the variable.
  EXPECT_NE(DefaultCataloguePath().find("/.config/vantrel/products.json"), std::string::npos);
  // An unset variable is not the same as an empty one, so it is removed again if it was not there
  // before.
  if (saved)
    ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace vantrel::quality
