/*
 * Checks how a poll reply becomes a record and how a record becomes the texts and captions of the
 * page, using plain values and no instrument. DecodePollText() turns hex digits into the fields of
 * a MeasurementRecord; FormatDisplay() then picks fields and number formats by mode, and
 * ApplyModeLabels() chooses the captions beside them by the same code. Two behaviours run through
 * the tests: an unknown mode leaves the existing display texts and label pairs alone, and a reply
 * that cannot be decoded leaves the record as it was.
 */
#include "measure/readout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace vantrel {
namespace {

// The values differ from one another so that a text taken from the wrong field shows. par3 is
// small on purpose: the modes print it as 1.23e-04, 1.2300e-04 or 0.0001, which tells their
// formats apart.
MeasurementRecord Sample() {
  MeasurementRecord r;
  r.temp1 = 21.5f;
  r.freq = 1234.5f;
  r.par1 = 92.5f;
  r.par2 = 84.1f;
  r.temp2 = 19.3f;
  r.par3 = 0.000123f;
  r.par4 = 3.3f;
  return r;
}

// Texts no mode produces, so a field left alone can be told from one set to blanks.
const DisplayTexts kOld = {"n?", "1?", "2?", "3?", "4?"};

struct DisplayCase {
  int mode;
  DisplayTexts expected;
};

// The same field is printed differently by mode: par1 = 92.5 appears as 92.5, 92.50, 92.5000 and
// 9.25e+01. In mode 9 par2 is taken as the freezing point, and 84.1 counts as summer.
TEST(FormatDisplay, OneCodeOfEachRow) {
  const DisplayCase cases[] = {
      // The fourth value is the anti-knock index, (92.5 + 84.1) / 2.
      {0, {"  ", "92.5", "84.1", "  ", "88.3"}},
      {4, {"  ", "92.5", "84.1", "  ", "88.3"}},
      {5, {"  ", "92.50", "84.1", "  ", "  "}},
      {0x46, {"  ", "21.5", "92.5", "  ", "  "}},
      {11, {"  ", "19.3", "9.25e+01", "  ", "  "}},
      {9, {"  ", "92.5", "84.1", "  ", "S (summer) "}},
      {10, {"  ", "S", "92.5", "  ", "  "}},
      {0x4C, {"  ", "92.5", "84.1000", "  ", "  "}},
      {13, {"  ", "19.3", "92.5", "  ", "  "}},
      {14, {"Maker", "21.5", "  ", "  ", "  "}},
      {15, {"Sensor1", "92.5000", "84", "  ", "  "}},
      {0x2F, {"Sensor2", "92.5000", "84", "  ", "  "}},
      {0x10, {"Sensor1 U", "21.5", "84.1000", "  ", "  "}},
      {0x30, {"Sensor1 B", "21.5", "84.1000", "  ", "  "}},
      {0x50, {"Sensor2", "21.5", "1.23e-04", "  ", "  "}},
      {0x11, {"Sensor U", "21.5", "92.5", "  ", "  "}},
      {0x31, {"Sensor B", "21.5", "92.5", "  ", "  "}},
      {0x12, {"  ", "92.5000", "84.1000", "  ", "  "}},
      {0x32, {"  ", "1.2300e-04", "3.3000", "  ", "  "}},
      {0x13, {"  ", "1234.5", "0.0001", "84.1", "3.3"}},
      // Codes the table does not know leave every text alone.
      {0x20, kOld},
      {0x2D, kOld},
      {0x99, kOld},
  };
  for (const DisplayCase& c : cases) {
    // A new copy for each case, so nothing written by one mode can pass for the output of the
    // next.
    DisplayTexts texts = kOld;
    FormatDisplay(c.mode, Sample(), "Maker", texts);
    EXPECT_EQ(texts, c.expected) << "mode 0x" << std::hex << c.mode;
  }
}

// The fraction is dropped before comparing: -14.9 becomes -14 and is still summer, -15.9 becomes
// -15 and is winter, -49.9 becomes -49 and is not yet arctic. The cases of 1e30 either way are far
// outside the range of int, where converting a float directly is undefined in C++, so the limits
// must hold for them as well.
TEST(DieselType, TruncatesTowardZeroAndGivesMinusFifteenToWinter) {
  const struct {
    float freezing;
    const char* text;
    const char* letter;
  } cases[] = {
      {5.0f, "S (summer) ", "S"},   {-14.0f, "S (summer) ", "S"}, {-14.9f, "S (summer) ", "S"},
      {-15.0f, "W (winter) ", "W"}, {-15.9f, "W (winter) ", "W"}, {-16.0f, "W (winter) ", "W"},
      {-49.9f, "W (winter) ", "W"}, {-50.0f, "A (arctic) ", "A"}, {-1e30f, "A (arctic) ", "A"},
      {1e30f, "S (summer) ", "S"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DieselTypeText(c.freezing), c.text) << c.freezing;
    EXPECT_EQ(DieselTypeLetter(c.freezing), c.letter) << c.freezing;
    // The same value goes through FormatDisplay() too, so that the page's text cannot drift from
    // the function's.
    MeasurementRecord r;
    r.par2 = c.freezing;
    DisplayTexts texts;
    FormatDisplay(8, r, "", texts);
    EXPECT_EQ(texts[kFourthField], c.text);
  }
}

struct LabelCase {
  int mode;
  // Caption of each visible pair, null for a hidden one.
  std::array<const char*, kValueFieldCount> captions;
};

// A null entry means that the pair is hidden, and then its caption is not checked, as it may be
// left from another mode.
TEST(ApplyModeLabels, CaptionsAndVisibilityByMode) {
  const char* H = nullptr;
  const LabelCase cases[] = {
      {0, {H, "RON1", "MON1", H, "AKI"}},
      {3, {H, "RON1", "MON1", H, "AKI"}},
      {1, {H, "RON2", "MON2", H, "AKI"}},
      {5, {H, "K", "ON+", H, H}},
      {0x66, {H, "T", "Tbd", H, H}},
      {7, {H, "T", "P", H, H}},
      {8, {H, "Cet.", "T\u00B0 Freezing", H, "CET Type"}},
      {10, {H, "Type", "K", H, H}},
      {0x2C, {H, "% Clarity", "Epsilon", H, H}},
      {13, {H, "Temp", "ALK", H, H}},
      {14, {"Oil Manufacturer", "Temp", H, H, H}},
      {15, {"SEL", "tangent d. ", "Voltage kv", H, H}},
      {0x30, {"SEL", "Temp", "Epsilon", H, H}},
      {0x50, {"SEL", "Temp", "P", H, H}},
      {0x31, {"SEL", "Temp", "Kw", H, H}},
      {0x12, {H, "Epsilon", "tangent d. ", H, H}},
      {0x32, {H, "P", "POL", H, H}},
      {0x13, {"SEL", "f", "d", "r", "K"}},
  };
  for (const LabelCase& c : cases) {
    ModeLabels labels;
    ApplyModeLabels(c.mode, c.mode, labels);
    for (size_t i = 0; i < kValueFieldCount; ++i) {
      EXPECT_EQ(labels.pairs[i].visible, c.captions[i] != nullptr)
          << "mode 0x" << std::hex << c.mode << " pair " << i;
      if (c.captions[i]) {
        EXPECT_EQ(labels.pairs[i].caption, c.captions[i]) << "mode 0x" << std::hex << c.mode;
      }
    }
  }
}

// The labels are first set for mode 14 with the correction captions of mode 8. That way both
// halves show: the pairs must stay as mode 14 left them, while "Cet." must give way to a single
// blank. 0x2F is a real mode, "Trans Sensor2", yet it is treated like the unknown codes here.
TEST(ApplyModeLabels, UnknownCodesKeepThePairsButSetTheCorrectionCaptions) {
  for (int mode : {0x2F, 0x20, 0x14, 0xFF}) {
    ModeLabels labels;
    ApplyModeLabels(14, 8, labels);
    const auto before = labels.pairs;
    ApplyModeLabels(mode, mode, labels);
    for (size_t i = 0; i < kValueFieldCount; ++i) {
      EXPECT_EQ(labels.pairs[i].caption, before[i].caption) << mode;
      EXPECT_EQ(labels.pairs[i].visible, before[i].visible) << mode;
    }
    EXPECT_EQ(labels.correctionFirst, " ");
    EXPECT_EQ(labels.correctionSecond, " ");
  }
}

TEST(ApplyModeLabels, CorrectionCaptionsFollowTheSelectedMode) {
  const struct {
    int selected;
    const char* first;
    const char* second;
  } cases[] = {{0, "RON1", "MON1"},
               {2, "RON1", "MON1"},
               {3, "RON1", "MON1"},
               {1, "RON2", "MON2"},
               {4, "RON2", "MON2"},
               {8, "Cet.", "T\u00B0 Freezing"},
               {9, "Cet.", "T\u00B0 Freezing"},
               {5, " ", " "},
               {0x26, " ", " "},
               {0x13, " ", " "}};
  // The first argument stays at 0x13, a mode without correction, so the captions can come only
  // from the second one.
  for (const auto& c : cases) {
    ModeLabels labels;
    ApplyModeLabels(0x13, c.selected, labels);
    EXPECT_EQ(labels.correctionFirst, c.first) << c.selected;
    EXPECT_EQ(labels.correctionSecond, c.second) << c.selected;
  }
}

// The reply text built here without the decoder's helpers: each byte as two digits.
std::string HexOf(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", b);
    text += pair;
  }
  return text;
}

void PushLittleEndian(std::vector<uint8_t>& bytes, uint32_t v) {
  // Lowest byte first: 0x61C8B2C5 is stored as C5 B2 C8 61. Shifting makes this independent of the
  // byte order of the machine running the test.
  for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

void PushSingle(std::vector<uint8_t>& bytes, float f) {
  uint32_t bits;
  // Copies the bit pattern of the float; a cast would convert its value instead.
  std::memcpy(&bits, &f, sizeof bits);
  PushLittleEndian(bytes, bits);
}

TEST(DecodePollText, TakesTheFieldsByTheReplyLayout) {
  const float singles[12] = {21.5f,   1234.5f, 92.5f, 84.1f,  -1.0f,  2.0f,
                             3.0e-5f, 19.3f,   0.5f,  -0.25f, 7.0e6f, -3.3f};
  std::vector<uint8_t> bytes = {0x26};
  for (float f : singles) PushSingle(bytes, f);
  PushLittleEndian(bytes, 0x61C8B2C5u);
  // One mode byte, twelve singles and a four-byte date: 1 + 48 + 4 = 53.
  ASSERT_EQ(bytes.size(), kRecordFieldBytes);

  MeasurementRecord r;
  r.Num = 7;
  // The extra byte after the fields is required, as the next test shows by cutting it off, but its
  // value reaches no field checked here. Num is not part of the reply, so the 7 set beforehand
  // must survive.
  ASSERT_TRUE(DecodePollText(HexOf(bytes) + "5A", r));
  EXPECT_EQ(r.Num, 7);
  EXPECT_EQ(r.mode, 0x26);
  const float got[12] = {r.temp1, r.freq,  r.par1,  r.par2, r.dpar0, r.dpar1,
                         r.dpar2, r.temp2, r.kmost, r.kdif, r.par3,  r.par4};
  // Exact equality is right here, since decoding only moves bits and rounds nothing.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(got[i], singles[i]) << "single " << i;
  EXPECT_EQ(r.date, 0x61C8B2C5u);
}

TEST(DecodePollText, ShortOrBrokenTextLeavesTheRecord) {
  std::vector<uint8_t> bytes(kRecordFieldBytes, 0x41);
  const std::string whole = HexOf(bytes) + "00";
  std::string broken = whole;
  // Digit 40 lies behind par1, which takes up digits 18 to 25. A decoder that filled the record
  // while reading would have changed par1 before meeting the bad digit, so this case shows that
  // nothing is stored until the whole text is good.
  broken[40] = 'g';
  for (const std::string& text :
       {whole.substr(0, whole.size() - 2), whole.substr(0, 105), std::string(), broken}) {
    MeasurementRecord r;
    r.par1 = 1.5f;
    EXPECT_FALSE(DecodePollText(text, r)) << text.size();
    EXPECT_EQ(r.par1, 1.5f);
    EXPECT_EQ(r.mode, 0);
  }
}

// The first four bytes are skipped and the name ends at the NUL or at the length limit. The 80
// digits '4' are forty bytes of 0x44, the letter D, of which thirty remain.
TEST(ManufacturerName, TextFromByteFourInCodePage1251) {
  // A single, then "Лук" + "oil" and its NUL, then noise that must not show.
  const std::string row =
      "0000803F"
      "CBF3EA"
      "6F696C"
      "00"
      "4142434445";
  EXPECT_EQ(ManufacturerNameOfRow(row), "\u041B\u0443\u043Aoil");
  // Thirty characters at most, even without a NUL.
  EXPECT_EQ(ManufacturerNameOfRow("00000000" + std::string(80, '4') + "00"), std::string(30, 'D'));
  // A row text that ends early gives what it holds.
  EXPECT_EQ(ManufacturerNameOfRow("000000004142"), "AB");
}

TEST(FormatTemperature, OneDecimal) {
  EXPECT_EQ(FormatTemperature(21.46f), "21.5");
  // A small negative value rounds to zero but keeps its sign.
  EXPECT_EQ(FormatTemperature(-0.04f), "-0.0");
  EXPECT_EQ(FormatTemperature(0.0f), "0.0");
}

}  // namespace
}  // namespace vantrel
