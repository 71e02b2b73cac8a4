// results, and the --save options of poll.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/csv.h"
#include "base/text.h"
#include "cli/cli_history.h"
#include "cli/cli_runtime.h"
#include "device/text_codec.h"
#include "journal/results_journal.h"
#include "journal/stored_results.h"
#include "measure/measurement_page_state.h"

namespace vantrel::cli {
namespace {

// Operator messages of one operation, shown together once it is over.
class CollectingSink : public MessageSink {
 public:
  std::vector<std::string> texts;
  void ShowMessage(const std::string&, const std::string& text) override { texts.push_back(text); }
  // The operation's own failure ends the command; the other messages come first as error lines
  // (the operation showed its failure too, and it is said once).
  [[noreturn]] void Fail(const Failure& failure, const std::string& kept = "") {
    for (const std::string& text : texts)
      if (text != failure.text) PrintError(text);
    throw CliFailure(kExitFailed, failure.text + kept);
  }
  void PrintAll() {
    for (const std::string& text : texts) PrintError(text);
    texts.clear();
  }
};

void PrintRows(const std::vector<ResultRow>& rows) {
  std::string out = CsvLine(std::vector<std::string>(kResultColumns.begin(), kResultColumns.end()));
  // Every cell guarded: control characters cleaned, formula-like texts made plain text.
  for (const ResultRow& row : rows) out += CsvLine(row);
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
}

// Stored results that went unanswered are missing from what was printed (and saved).
void FailOnGaps(const StoredReadGaps& gaps) {
  if (gaps.Complete()) return;
  std::string text;
  if (gaps.countMissing)
    text = "the number of stored results was not read (" + gaps.countOutcome + "; " +
           std::to_string(kDefaultStoredCount) + " rows tried)";
  if (!gaps.unansweredRows.empty()) {
    if (!text.empty()) text += "; ";
    text += "no answer for stored rows ";
    for (size_t i = 0; i < gaps.unansweredRows.size(); ++i)
      text += (i ? ", " : "") + std::to_string(gaps.unansweredRows[i]);
  }
  throw CliFailure(kExitFailed, text);
}

void StartJournalHere(CliRuntime& rt, ResultsJournal& journal) {
  StartJournal(journal, rt.instrument().clock().Now());
  CliMessageSink notes;  // a list file read only in part is said at once
  for (const Failure& note : LoadListFiles(journal)) notes.ShowMessage(kWarningTitle, note.text);
}

void Results(CliRuntime& rt, bool save) {
  rt.Connect();
  Instrument& instrument = rt.instrument();
  CollectingSink sink;
  if (!save) {
    DeviceLockHold hold(instrument, sink);
    if (!hold) sink.Fail(DeviceLockFailure());
    std::string manufacturer;
    StoredReadGaps gaps;
    PrintRows(ReadStoredRows(instrument, manufacturer, &gaps));
    FailOnGaps(gaps);
    return;
  }
  // As "Items from dev." on a page that has just started: the day's workbook in the list, the
  // stored results after it, the workbook rewritten from the list.
  ResultsJournal journal;
  StartJournalHere(rt, journal);
  if (const Failure failure = LoadResultsList(journal, sink); failure.failed()) sink.Fail(failure);
  MeasurementPageState page;
  page.attached = true;
  const size_t before = journal.list.size();
  const StoredResultsOutcome outcome = ReadStoredResults(instrument, page, journal, nullptr, sink);
  if (!outcome.started) {
    if (outcome.failure.failed()) sink.Fail(outcome.failure);
    throw CliFailure(kExitFailed, "the instrument is busy");
  }
  std::vector<ResultRow> rows;
  for (size_t i = before; i < journal.list.size(); ++i) rows.push_back(journal.list[i].cells);
  PrintRows(rows);
  // The history records only what the workbook kept. A workbook that was not rewritten kept
  // none of them: they are recorded nowhere, and stay in the instrument's memory to be read
  // again.
  if (!outcome.workbookWritten)
    sink.Fail(outcome.failure,
              rows.empty() ? ""
                           : " The results read are not in the history either; they stay in "
                             "the instrument's memory: read them again when the workbook can "
                             "be written.");
  static_cast<void>(RecordStoredResults(rt, rows));
  sink.PrintAll();
  FailOnGaps(outcome.gaps);
}

// What poll --save needs between results: one journal for the whole run.
struct PollSave {
  bool save = false;
  std::string place;
  std::string product;
  CLI::Option* productOption = nullptr;
  bool started = false;
  ResultsJournal journal;
};

PollSave& PollSaveOfThisRun() {
  static PollSave save;  // one run of the tool is one poll
  return save;
}

// The drop-downs' edits take at most 15 characters.
const CLI::Validator kEntryText(
    [](std::string& text) -> std::string {
      if (Utf8Length(text) > EntryCombo::kTypedLimit)
        return "at most " + std::to_string(EntryCombo::kTypedLimit) + " characters";
      return {};
    },
    "TEXT");

}  // namespace

void RecordPolledResult(CliRuntime& rt, const MeasurementPageState& page) {
  PollSave& s = PollSaveOfThisRun();
  if (!s.save) return;
  if (!s.started) {
    StartJournalHere(rt, s.journal);
    s.started = true;
  }
  s.journal.place.Type(s.place);
  s.journal.product.Type(s.product);
  CollectingSink sink;
  const SaveOutcome outcome = AddAndSave(rt.instrument(), page, s.journal, sink);
  history::RecordStatus status;
  status.kind = history::RecordStatus::kLost;
  if (outcome.inList)
    status =
        RecordSavedResult(rt, page, s.journal.list.rows().back().cells, outcome.instrumentClock);
  if (!outcome.Complete()) {
    // The day's files missed it: the message says where it is kept all the same.
    std::string kept;
    if (status.kind == history::RecordStatus::kRecorded ||
        status.kind == history::RecordStatus::kAlreadyThere)
      kept = " It is in the history.";
    else if (status.kind == history::RecordStatus::kQueued)
      kept = " It waits in the history's queue.";
    else if (outcome.inList)
      kept = " It is not in the history either: " + status.failure.text + ".";
    if (outcome.failure.failed()) sink.Fail(outcome.failure, kept);
    throw CliFailure(kExitFailed, "the result was not recorded");  // nothing was tried
  }
  if (status.kind == history::RecordStatus::kLost)
    throw CliFailure(kExitFailed, "the result is in the daily files but not in the history: " +
                                      status.failure.text);
  sink.PrintAll();
}

bool PollSaves() { return PollSaveOfThisRun().save; }

const std::string* PolledProduct() {
  const PollSave& s = PollSaveOfThisRun();
  return s.productOption && s.productOption->count() > 0 ? &s.product : nullptr;
}

void RegisterResultsCommands(CLI::App& app, CliRuntime& rt) {
  auto* results = app.add_subcommand(
      "results",
      "read the stored results (\"Items from dev.\") and print them as CSV: the "
      "23 column names, then one line per "
      "result, cells as the results list holds them (RFC 4180 quoting, UTF-8; control "
      "characters replaced, a text cell a spreadsheet would take for a formula "
      "led by '); exit 1 when a stored row went unanswered");
  auto save = std::make_shared<bool>(false);
  results->add_flag(
      "--save", *save,
      "also record them as the button does: the day's workbook is loaded into the list, the rows "
      "appended and the workbook rewritten");
  results->callback([&rt, save] { Results(rt, *save); });

  // poll is registered by the measure commands; --save rides on it.
  CLI::App* poll = nullptr;
  try {
    poll = app.get_subcommand("poll");
  } catch (const CLI::OptionNotFound&) {
    return;
  }
  PollSave& s = PollSaveOfThisRun();
  CLI::Option* saveFlag = poll->add_flag("--save", s.save,
                                         "record every new result as \"Add and Save\" does: the "
                                         "place and product lists, the daily workbook "
                                         "and the daily text journal in the working directory");
  poll->add_option("--place", s.place,
                   "place of sampling (typed text, at most 15 characters; \"...\" when empty)")
      ->check(kEntryText)
      ->needs(saveFlag);
  s.productOption = poll->add_option("--product", s.product,
                                     "product name (typed text, at most 15 characters; \"...\" "
                                     "when empty); also judges each result against its "
                                     "specification (\"Verdict: ...\")")
                        ->check(kEntryText);
}

}  // namespace vantrel::cli
