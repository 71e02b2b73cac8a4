// Texts of the results list and of connection strings, taken apart.
#include "history/history_entry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "history/database_target.h"
#include "history/history_format.h"
#include "history/recording.h"
#include "history/result_content.h"

namespace vantrel::history {
namespace {

// Seconds missing from the text come back as ":00", a two-digit year lands in the 2000s, and
// one-digit days and months are padded, so each accepted form ends in the same fixed-width text.
TEST(ShownTime, TheListsFormatsAndNothingElse) {
  const struct {
    const char* text;
    const char* iso;  // nullptr: not a time
  } cases[] = {
      {"03.02.2024 14:05", "2024-02-03 14:05:00"},    // a saved result
      {"4.3.2024 11:11:05 ", "2024-03-04 11:11:05"},  // a stored one
      {"03.02.24_14:05", "2024-02-03 14:05:00"},      // a journal line
      {"29.02.2024 00:00", "2024-02-29 00:00:00"},
      {"29.02.2023 00:00", nullptr},
      {"31.04.2024 10:00", nullptr},
      {"03.02.2024 24:00", nullptr},
      {". .  : ", nullptr},  // the clock did not answer
      {"", nullptr},
      {"03.02.2024", nullptr},
      {"3.2.202 14:05", nullptr},
  };
  for (const auto& c : cases) {
    const auto got = ParseShownTime(c.text);
    if (c.iso) {
      // ASSERT rather than EXPECT, since the next line dereferences the optional.
      ASSERT_TRUE(got) << c.text;
      EXPECT_EQ(*got, c.iso) << c.text;
    } else {
      EXPECT_FALSE(got) << c.text << " -> " << got.value_or("");
    }
  }
  // A date must be both zero-padded and real: 2024 has a 29 February, 2023 does not.
  EXPECT_TRUE(IsIsoDate("2024-02-29"));
  EXPECT_FALSE(IsIsoDate("2024-2-29"));
  EXPECT_FALSE(IsIsoDate("2023-02-29"));
}

TEST(CellValues, NumbersWhereTheCellIsOneTextElse) {
  EXPECT_EQ(ValueOfCell("92.5 ").number, 92.5);
  EXPECT_EQ(ValueOfCell("-12.000").number, -12.0);
  EXPECT_EQ(ValueOfCell("1.23e-05").number, 1.23e-05);
  EXPECT_EQ(ValueOfCell("S").text, "S");
  EXPECT_EQ(ValueOfCell("Castrol ").text, "Castrol");
  // Padding alone is an empty cell, neither a number nor a text of spaces.
  EXPECT_TRUE(ValueOfCell("   ").empty());
  // Kept as text: a NaN number would not even compare equal to itself.
  EXPECT_EQ(ValueOfCell("nan").text, "nan");
  // The round trip keeps the value, not the padding: "92.5 " becomes 92.5 and is written as
  // "92.5".
  EXPECT_EQ(CellText(ValueOfCell("92.5 ")), "92.5");
  EXPECT_EQ(CellText(ValueOfCell("0.1234")), "0.1234");
  EXPECT_EQ(CellText(ValueOfCell("-12")), "-12");
}

TEST(Rows, CellsOfSavedAndStoredResultsBecomeValues) {
  // Value-initialised, so the columns not set below are empty and give no value.
  Cells saved{};
  saved[0] = "Laboratory   ";  // padded by the journal
  saved[1] = "AI-95";
  saved[2] = "03.02.2024 14:05";
  saved[3] = "Oct A91/Regular";
  saved[8] = "20.0 ";
  saved[16] = "21 ";
  saved[18] = "92.5 ";
  HistoryEntry e = EntryFromCells(saved, Origin::kLive);
  EXPECT_EQ(e.place, "Laboratory");
  EXPECT_EQ(e.modeCode, 0x26);
  // The mode decides which cells feed the main values: here par1 is the 92.5 of cell 18, while
  // Cet+Cet below takes par1 from cell 9 and par2 from cell 10.
  EXPECT_EQ(e.par1, 92.5);
  // The 21 in cell 16 must not be taken for a second main value; par2 stays unset.
  EXPECT_FALSE(e.par2);
  EXPECT_EQ(e.temp1, 20.0);

  Cells stored{};
  stored[0] = "---";
  stored[1] = "---";
  stored[2] = "4.3.2024 11:11:05 ";
  // The trailing space must not keep the mode name from being found.
  stored[3] = "Cet+Cet ";
  stored[8] = "18.5";
  stored[9] = "51.2 ";
  stored[10] = "-16.0 ";
  stored[19] = "W";
  e = EntryFromCells(stored, Origin::kStored);
  EXPECT_EQ(e.modeCode, 9);
  EXPECT_EQ(e.instrumentTime, "2024-03-04 11:11:05");
  EXPECT_EQ(e.par1, 51.2);
  EXPECT_EQ(e.par2, -16.0);
  EXPECT_EQ(e.Value(19).text, "W");
  EXPECT_EQ(ModeOfCell("MotorOil"), 12);
  EXPECT_EQ(ModeOfCell("Oil product"), 0x10);
  // An unknown name gives no code at all rather than a default one.
  EXPECT_FALSE(ModeOfCell("Turbo"));
  // And back as the list shows them.
  const Cells back = CellsOf(e);
  // The time is written in the padded form, so "4.3.2024" comes back as "04.03.2024": the same
  // moment, but not the same text.
  EXPECT_EQ(back[2], "04.03.2024 11:11:05");
  EXPECT_EQ(back[9], "51.2");
  EXPECT_EQ(back[19], "W");
}

// The serial number is a text: its leading zero stays and it may hold letters. It follows "SN"
// after a space or a colon; without "SN" the answer is empty.
TEST(Identity, TheSerialNumberInTheIdentification) {
  EXPECT_EQ(SerialOf("H:Rivelgon FX-20 SN 04173"), "04173");
  EXPECT_EQ(SerialOf("H:Rivelgon SN:A17"), "A17");
  EXPECT_EQ(SerialOf("H:Rivelgon FX-20"), "");
}

TEST(Targets, WhichDatabaseATextNames) {
  // A URI stays whole as the location, scheme included, whereas the prefixes "postgresql:" before
  // keywords and "sqlite:" before a path are cut off.
  EXPECT_EQ(ParseTarget("postgresql://lab:pw@db/history").backend, Backend::kPostgresql);
  EXPECT_EQ(ParseTarget("postgres://db/history").location, "postgres://db/history");
  const DatabaseTarget kw = ParseTarget("postgresql:host=db dbname=h");
  EXPECT_EQ(kw.backend, Backend::kPostgresql);
  EXPECT_EQ(kw.location, "host=db dbname=h");
  EXPECT_EQ(ParseTarget("sqlite:/tmp/a b.sqlite").location, "/tmp/a b.sqlite");
  EXPECT_EQ(ParseTarget("/tmp/x.sqlite").backend, Backend::kSqlite);

  EXPECT_EQ(HidePassword("postgresql://lab:s3cret@db:5432/h"), "postgresql://lab:***@db:5432/h");
  EXPECT_EQ(HidePassword("host=db password=s3cret user=lab"), "host=db password=*** user=lab");
  // Masking only up to the first space would leave the second half of the quoted password
  // readable.
  EXPECT_EQ(HidePassword("host=db password='se cret' user=lab"), "host=db password=*** user=lab");
  // The bracket is never closed, so this is no valid URI. Masking has to work on the text as it
  // stands, also inside a quoted error message.
  EXPECT_EQ(HidePassword("in URI: \"postgresql://lab:s3cret@[bad\""),
            "in URI: \"postgresql://lab:***@[bad\"");
  // As a query parameter the password ends at "&", and what follows it must survive.
  EXPECT_EQ(HidePassword("postgresql://db/h?password=s3cret&x=1"),
            "postgresql://db/h?password=***&x=1");
  // The escaped quote does not end the value; stopping there would leave the password's last
  // letter in the text.
  EXPECT_EQ(HidePassword("host=db password='it\\'s' user=lab"), "host=db password=*** user=lab");
  EXPECT_EQ(HidePassword("host=db dbname=h"), "host=db dbname=h");
  // A password of any length, quoted or not, in a connection text or a message quoting one
  // (a long one used to overflow the stack).
  for (const std::string& text :
       {"host=db password='" + std::string(200000, 'a') + "' user=lab",
        "connection to \"postgresql://lab:" + std::string(200000, 'b') + "@db/h\" failed",
        "host=db password=" + std::string(200000, 'c')}) {
    const std::string hidden = HidePassword(text);
    // Apart from the password, each text has fewer than 50 characters, so a size under 100 shows
    // that the 200000 characters are gone.
    EXPECT_LT(hidden.size(), 100u) << hidden.substr(0, 100);
    // The size check alone would also pass for an empty result.
    EXPECT_NE(hidden.find("***"), std::string::npos) << hidden.substr(0, 100);
  }
  // The database's identity is what is shown and what names its queue: no password in it.
  EXPECT_EQ(ParseTarget("postgresql://lab:s3cret@db/h").Display(), "postgresql://lab@db/h");
  // Keywords are turned into the same URI shape as above, so the identity does not depend on which
  // form was typed or on the order of the keywords.
  EXPECT_EQ(
      ParseTarget("postgresql:host=db port=5433 password=s3cret user=lab dbname=h").Identity(),
      "postgresql://lab@db:5433/h");
  // The ".." is resolved, so two spellings of one path do not count as two databases.
  EXPECT_EQ(ParseTarget("sqlite:/srv/a/../h.sqlite").Identity(), "/srv/h.sqlite");

  // Misspelt or other schemes, and texts libpq refuses, name no database.
  for (const char* text : {"postgersql://lab:s3cret@db/h", "POSTGRESQL://db/h", "mysql://db/h",
                           "postgresql://lab:s3cret@[bad", "postgresql:host=db dbname='h"}) {
    // A refused text must leave nothing to connect to: no location, a bad-input failure, and a
    // message that does not give away the password it was typed with.
    const DatabaseTarget bad = ParseTarget(text);
    EXPECT_FALSE(bad.ok()) << text;
    EXPECT_TRUE(bad.location.empty()) << text;
    EXPECT_EQ(bad.failure.kind, Failure::Kind::kBadInput) << text;
    EXPECT_EQ(bad.failure.text.find("s3cret"), std::string::npos) << bad.failure.text;
  }
  // The message quotes the scheme as typed, so the operator can see the misspelling.
  EXPECT_NE(ParseTarget("postgersql://db/h").failure.text.find("\"postgersql://\""),
            std::string::npos);
  EXPECT_TRUE(ParseTarget("a:b/c.sqlite").ok()) << "a path with a colon is a file";
}

TEST(Targets, TheDefaultFileFollowsXdgDataHome) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied at once, because the pointer from getenv may no longer be valid after the setenv below.
  const std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(DefaultDatabasePath(), "/srv/data/vantrel/history.sqlite");
  ::setenv("XDG_DATA_HOME", "relative/not/allowed", 1);
  ::setenv("HOME", "/home/op", 1);
  // The XDG rules have a relative path ignored, so the default falls back to .local/share under
  // HOME.
  EXPECT_EQ(DefaultDatabasePath(), "/home/op/.local/share/vantrel/history.sqlite");
  ::unsetenv("VANTREL_DB");
  // Order of choice: the text given, then VANTREL_DB, then the default file.
  EXPECT_EQ(ResolveTarget("").location, DefaultDatabasePath());
  ::setenv("VANTREL_DB", "postgresql:host=db", 1);
  EXPECT_EQ(ResolveTarget("").backend, Backend::kPostgresql);
  // VANTREL_DB is still set here, and the given text wins over it.
  EXPECT_EQ(ResolveTarget("/x.sqlite").location, "/x.sqlite");
  ::unsetenv("VANTREL_DB");
  // A variable that was not set is removed again, not left behind as an empty one.
  if (old)
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

TEST(Json, AnEntryGoesThereAndBack) {
  HistoryEntry e;
  e.serial = "04173";
  e.instrumentTime = "2024-02-03 14:05:00";
  e.modeCode = 8;
  e.modeName = "Cetane";
  e.place = "Склад №3";
  // Line break and quotes have to be escaped in the JSON string, or the text would not parse back.
  e.note = "line\nbreak \"quoted\"";
  e.Value(9).number = 51.23;
  e.Value(19).text = "S";
  e.correction = true;
  e.par1 = 51.23;
  e.importRow = 4;
  const HistoryEntry back = FromJson(ToJson(e));
  EXPECT_EQ(back.place, e.place);
  EXPECT_EQ(back.note, e.note);
  EXPECT_EQ(back.Value(9), e.Value(9));
  EXPECT_EQ(back.Value(19), e.Value(19));
  EXPECT_EQ(back.correction, true);
  EXPECT_EQ(back.par1, 51.23);
  EXPECT_EQ(back.importRow, 4);
  EXPECT_EQ(back.modeCode, 8);
  // Comparing the texts also covers written fields not checked above, such as the serial number
  // and the mode name.
  EXPECT_EQ(ToJson(back), ToJson(e));
}

// Times carry the station's offset out of the history: ISO 8601 in JSON and CSV, and back.
TEST(Times, TheOffsetGoesOutAndComesBack) {
  // The offset is in seconds east of UTC and is subtracted to get UTC: 01:30 on 1 January less
  // 5:30 is 20:00 on 31 December. An unknown offset is written as none, which differs from a known
  // 0, written "+00:00".
  const struct {
    const char* local;
    std::optional<int> offset;
    const char* iso;
    const char* utc;
  } cases[] = {
      {"2024-02-03 14:07:00", 3 * 3600, "2024-02-03T14:07:00+03:00", "2024-02-03 11:07:00"},
      {"2024-01-01 01:30:00", 5 * 3600 + 1800, "2024-01-01T01:30:00+05:30", "2023-12-31 20:00:00"},
      {"2023-12-31 22:00:00", -(3 * 3600 + 1800), "2023-12-31T22:00:00-03:30",
       "2024-01-01 01:30:00"},
      {"2024-02-29 12:00:00", 0, "2024-02-29T12:00:00+00:00", "2024-02-29 12:00:00"},
      {"2024-02-03 14:07:00", std::nullopt, "2024-02-03T14:07:00", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsoWithOffset(c.local, c.offset), c.iso);
    const auto back = ParseIsoTime(c.iso);
    ASSERT_TRUE(back) << c.iso;
    EXPECT_EQ(back->time, c.local);
    EXPECT_EQ(back->offset, c.offset);
    // Only the case without an offset has no UTC time, so the offset is dereferenced only where
    // there is one.
    if (c.utc) {
      EXPECT_EQ(UtcTimeOf(c.local, *c.offset), c.utc);
    }
  }
  // "Z" is a known offset of 0, not a missing one.
  EXPECT_EQ(ParseIsoTime("2024-02-03T14:07:00Z")->offset, 0);
  EXPECT_EQ(ParseIsoTime("2024-02-03 14:07:00")->time, "2024-02-03 14:07:00");
  // Refused are an impossible day, an incomplete offset, a time without seconds and an offset of
  // more than a day.
  for (const char* bad : {"", "2024-02-30T14:07:00", "2024-02-03T14:07:00+3", "2024-02-03T14:07",
                          "2024-02-03T14:07:00+25:00", "yesterday"})
    EXPECT_FALSE(ParseIsoTime(bad)) << bad;

  HistoryEntry e;
  e.instrumentTime = "2024-02-03 14:05:00";
  e.pcTime = "2024-02-03 14:07:00";
  e.utcOffset = 3 * 3600;
  const std::string json = ToJson(e);
  EXPECT_NE(json.find("\"pc_time\":\"2024-02-03T14:07:00+03:00\""), std::string::npos) << json;
  // The offset belongs to the PC's time only; the instrument's time goes out without one.
  EXPECT_NE(json.find("\"instrument_time\":\"2024-02-03T14:05:00\""), std::string::npos) << json;
  const HistoryEntry back = FromJson(json);
  EXPECT_EQ(back.pcTime, e.pcTime);
  EXPECT_EQ(back.utcOffset, e.utcOffset);
  EXPECT_EQ(back.instrumentTime, e.instrumentTime);
  const std::string csv = CsvLine(e);
  EXPECT_NE(csv.find("2024-02-03T14:07:00+03:00"), std::string::npos) << csv;
  // A queue line of an earlier run: the history's own form, no offset.
  const HistoryEntry earlier = FromJson(R"({"pc_time":"2024-02-03 14:07:00"})");
  EXPECT_EQ(earlier.pcTime, "2024-02-03 14:07:00");
  EXPECT_FALSE(earlier.utcOffset);
}

// The zone asked once a day during an import gives every time the offset the zone gives it,
// on the days the clocks change too (a zone that moves them by half an hour among them).
TEST(Times, TheZoneAskedOnceADayGivesEachTimeItsOffset) {
  for (const char* zone : {"Europe/Berlin", "Australia/Lord_Howe", "America/St_Johns"}) {
    SCOPED_TRACE(zone);
    // The C library takes up the new TZ for certain only with the tzset call that follows.
    ASSERT_EQ(::setenv("TZ", zone, 1), 0);  // this test's process only
    ::tzset();
    // Days when clocks change are mixed with an ordinary one and with the day before 1970, near
    // which time_t changes sign.
    std::vector<std::string> times;
    for (const char* day : {"2024-03-31", "2024-04-07", "2024-10-06", "2024-10-27", "2024-11-03",
                            "2024-03-10", "2024-07-01", "1969-12-31"})
      for (const char* clock :
           {"00:00:00", "01:59:59", "02:00:00", "02:30:00", "03:00:00", "12:00:00", "23:59:59"})
        times.push_back(std::string(day) + " " + clock);
    std::vector<std::optional<int>> asked;
    // The reference answers are gathered before the cache object exists. It is passed to no call,
    // so merely being alive is what may affect the later ones.
    for (const std::string& t : times) asked.push_back(LocalOffsetAt(t));
    const LocalZoneCache cache;
    // The second pass starts again at the first day, when all the days have been asked for
    // already.
    for (int pass = 0; pass < 2; ++pass)
      for (size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(LocalOffsetAt(times[i]), asked[i]) << times[i];
  }
}

// A live result keeps the values the instrument's display gives: the row's cells where they
// show the value, else the shortest decimal of the instrument's single-precision number.
TEST(Values, ALiveResultKeepsTheDisplayedPrecision) {
  Cells cells;
  cells[1] = "AI-95";
  cells[2] = "03.02.2024 14:05";
  cells[3] = "Octane";
  cells[4] = "81.1 ";  // RON1
  cells[6] = "77.4 ";  // MON1
  cells[8] = "19.5 ";
  HistoryEntry e = EntryFromCells(cells, Origin::kLive);
  // None but 19.5 is exact in single precision: 81.1f widened to double is about 81.0999985, so
  // plain widening would fail the comparisons below.
  const float ron = 81.1f, mon = 77.4f, temp = 19.5f;
  TakeMeasured(e, 0, ron, mon, temp);
  EXPECT_EQ(e.par1, 81.1);
  EXPECT_EQ(e.par2, 77.4);
  EXPECT_EQ(e.temp1, 19.5);
  const std::string json = ToJson(e);
  EXPECT_NE(json.find("\"par1\":81.1,"), std::string::npos) << json;
  EXPECT_EQ(json.find("81.0999"), std::string::npos) << json;
  // A mode whose main value has no cell of its own in the row.
  HistoryEntry bare;
  // With no cells to go by, the shortest decimal that reads back as the same float is taken: 0.1f
  // gives 0.1, not 0.10000000149.
  TakeMeasured(bare, 0, 0.1f, 95.3f, 20.05f);
  EXPECT_EQ(bare.par1, 0.1);
  EXPECT_EQ(bare.par2, 95.3);
  EXPECT_EQ(bare.temp1, 20.05);
  EXPECT_EQ(SinglePrecisionValue(static_cast<float>(1.0 / 3)), 0.33333334);
}

TEST(ResultContent, EveryFieldOfTheResultChangesItsDigest) {
  // The well-known test value for "abc" ties the function to SHA-256 itself, not just to its own
  // earlier output.
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  HistoryEntry base;
  base.eventId = "4f1c0d2e9a8b7c6d5e4f3a2b1c0d9e8f";
  base.place = "Lab 1";
  base.product = "AI-95";
  base.values[0].number = 95.25;
  const std::string digest = ResultDigest(base);
  EXPECT_TRUE(IsSha256Hex(digest));
  using Change = void (*)(HistoryEntry&);
  // Each change touches the content in one place; even the next double above 95.25 has to count. A
  // field added to the content needs a change here too, or its absence from the digest goes
  // unnoticed.
  const Change changes[] = {
      [](HistoryEntry& e) { e.eventId = "5f1c0d2e9a8b7c6d5e4f3a2b1c0d9e8f"; },
      [](HistoryEntry& e) { e.serial = "04174"; },
      [](HistoryEntry& e) { e.pcTime = "2024-02-01 10:09:00"; },
      [](HistoryEntry& e) { e.utcOffset = 0; },
      [](HistoryEntry& e) { e.shownTime = TimeSource::kPc; },
      [](HistoryEntry& e) { e.modeCode = 0; },
      [](HistoryEntry& e) { e.place = "Lab 2"; },
      // A text moved from one field to the next is another content.
      [](HistoryEntry& e) { e.place = "Lab 1AI-95", e.product = ""; },
      [](HistoryEntry& e) { e.sampleId = "S-1"; },
      [](HistoryEntry& e) { e.operatorName = "Ирина"; },
      [](HistoryEntry& e) { e.note = "n"; },
      [](HistoryEntry& e) { e.values[0].number = 95.250000000000014; },
      [](HistoryEntry& e) { e.values[0].number.reset(); },
      [](HistoryEntry& e) { e.values[18].text = "x"; },
      [](HistoryEntry& e) { e.temperature = 0.0; },
      [](HistoryEntry& e) { e.correction = false; },
      [](HistoryEntry& e) { e.par1 = 95.25; },
      [](HistoryEntry& e) { e.origin = Origin::kImported; },
      [](HistoryEntry& e) { e.importRow = 3; },
      [](HistoryEntry& e) { e.memoryRecord = true; },
      [](HistoryEntry& e) { e.recordedAt = "2024-02-01 10:09:30"; },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    // A fresh copy each time, so that a differing digest is due to this change alone.
    HistoryEntry changed = base;
    changes[i](changed);
    EXPECT_NE(ResultDigest(changed), digest) << "change " << i;
  }
  // The bookkeeping beside the result is not its content.
  HistoryEntry same = base;
  same.id = 77;
  same.withdrawnAt = "2024-02-02 08:00:00";
  EXPECT_EQ(ResultDigest(same), digest);

  // The event id is the key where there is one; otherwise "row-" and the database id stand in.
  EXPECT_EQ(ResultKey(base), base.eventId);
  HistoryEntry imported;
  imported.id = 125;
  EXPECT_EQ(ResultKey(imported), "row-125");
  for (const char* key : {"4f1c0d2e9a8b7c6d5e4f3a2b1c0d9e8f", "row-1", "row-123456789012345678"})
    EXPECT_TRUE(IsResultKey(key)) << key;
  // Zero and leading zeros are refused, so a row has one spelling. Eighteen digits pass and
  // nineteen do not, which keeps the number within a signed 64-bit integer.
  for (const char* key : {"4F1C0D2E9A8B7C6D5E4F3A2B1C0D9E8F", "row-", "row-0", "row-01", "row-1x",
                          "row-1234567890123456789", "4f1c0d2e", ""})
    EXPECT_FALSE(IsResultKey(key)) << key;
}

}  // namespace
}  // namespace vantrel::history

namespace vantrel::history {
namespace {

// Numbers are encoded as printf's "%.17g" writes them, whatever the value's range.
TEST(ResultContent, NumbersAreWrittenAsPrintfWritesThem) {
  // Among the values are a negative zero, whose sign must stay, the smallest subnormal, and
  // numbers on both sides of the switch to exponent form.
  for (const double v : {0.1, 90.7, -0.0, 1e-7, 1e21, 123456789012345678.0, 5e-324, 1.0 / 3}) {
    CanonicalFields c("h");
    c.Real("x", v);
    char expected[64];
    // Seventeen significant digits tell any two doubles apart. The return value leaves out the
    // closing NUL, so it is the length expected before the colon.
    const int n = std::snprintf(expected, sizeof expected, "%.17g", v);
    // Each field is name, length, colon, value: 0.1 gives "x 19:0.10000000000000001". The length
    // fixes where a value ends, whatever characters it holds.
    EXPECT_EQ(c.Take(), "h\nx " + std::to_string(n) + ":" + expected + "\n") << v;
  }
}

}  // namespace
}  // namespace vantrel::history
