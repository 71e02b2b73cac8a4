#pragma once
// The journal tests' common ground: a folder of their own, a program that keeps its journal
// there (a fixed PC clock, pauses that do not wait, an operator who reads messages, a page that
// has its instrument and a cetane result), the row that result makes, and the rows the
// instrument stores.

#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/hex.h"
#include "device/instrument.h"
#include "journal/results_journal.h"
#include "measure/measurement_page_state.h"
#include "measure/readout.h"
#include "stand_ins.h"
#include "test_files.h"

namespace vantrel::test {

inline std::vector<std::string> Cells(const vantrel::ResultRow& row) {
  return {row.begin(), row.end()};
}
inline std::vector<std::string> Header() { return {kResultColumns.begin(), kResultColumns.end()}; }

// The programs start on 3 February 2024 at 14:05; these are that day's files and the sheet the
// workbook's previous rows are copied to.
inline std::tm JournalStart() { return At(2024, 2, 3, 14, 5); }
inline constexpr const char* kWorkbook = "Octane 03-02-24.xls";
inline constexpr const char* kText = "Octane 03-02-24.txt";
inline constexpr const char* kBackup = "CSpreadSheetBackup";

// The row of the cetane result a JournalProgram holds, saved at its start time.
// (vantrel::ResultRow: the sheet tests' helpers have a ResultRow of their own.)
inline vantrel::ResultRow CetaneRow(const std::string& place, const std::string& product = "...") {
  vantrel::ResultRow row;
  row[kWhereColumn] = place;
  row[kProductColumn] = product;
  row[kTimeColumn] = "03.02.2024 14:05";
  row[kModeColumn] = "Cet+Cet";
  row[kTempColumn] = "20.0 ";
  row[kCetColumn] = "51.2 ";
  row[kFreezingColumn] = "-12.0 ";
  row[kTypeColumn] = "S";
  return row;
}

// A fresh folder for the journal's files; File gives one file's bytes.
struct JournalFolder {
  std::string File(const std::string& name) const { return ReadBytes(dir.File(name)); }
  TempDir dir;
};

// One program's view of a journal folder: its journal, started at `start`; its instrument,
// without a port unless a test opens one (the clock read goes unanswered: PC time); its
// operator; its page, attached and holding a cetane result. A fixture takes it as a base,
// after the folder; a test makes one more for a second program on the same folder.
struct JournalProgram {
  explicit JournalProgram(const std::string& folder, const std::tm& start = JournalStart()) {
    clock.now = start;
    page.attached = true;
    HoldCetane(9);
    journal.folder = folder;
    StartJournal(journal, clock.now);
  }
  // The page's result: cetane 51.23, freezing point -12.0, at 20.0 degrees, taken in mode.
  void HoldCetane(int mode) {
    page.selectedMode = mode;
    page.current = MeasurementRecord{};
    page.current.mode = static_cast<uint8_t>(mode);
    page.current.par1 = 51.23f, page.current.par2 = -12.0f, page.current.temp1 = 20.0f;
  }
  // What the page does when it opens: the list files, then the results list.
  void Start() {
    static_cast<void>(LoadListFiles(journal));
    static_cast<void>(LoadResultsList(journal, sink));
  }
  // "Add and Save" of the page's result with this place and product typed.
  SaveOutcome Save(const std::string& place, const std::string& product = "") {
    journal.place.Type(place);
    journal.product.Type(product);
    return AddAndSave(instrument, page, journal, sink);
  }

  FixedClock clock;
  RecordingPauser pauser;
  RecordingSink sink;
  Instrument instrument{pauser, clock, sink};
  MeasurementPageState page;
  ResultsJournal journal;
};

// A row of the instrument's stored results as hex text: Num, mode, the twelve singles of the
// record (least significant byte first) and its packed date.
inline std::string StoredRowText(uint8_t num, uint8_t mode, const MeasurementRecord& r) {
  std::string text;
  AppendHexByte(text, num);
  AppendHexByte(text, mode);
  auto single = [&](float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    AppendHexLe32(text, bits);
  };
  for (float v : {r.temp1, r.freq, r.par1, r.par2, r.dpar0, r.dpar1, r.dpar2, r.temp2, r.kmost,
                  r.kdif, r.par3, r.par4})
    single(v);
  AppendHexLe32(text, r.date);
  return text;
}

}  // namespace vantrel::test
