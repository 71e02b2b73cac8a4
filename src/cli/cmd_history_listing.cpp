// history (CSV, JSON lines or a workbook), history send and history backup.
#include <cstdio>
#include <exception>
#include <string>

#include "cli/cli_history.h"
#include "cli/cli_runtime.h"
#include "cli/cmd_history_parts.h"
#include "device/text_codec.h"
#include "history/history_backup.h"
#include "history/history_format.h"
#include "history/history_recorder.h"
#include "history/history_store.h"
#include "history/history_xlsx.h"
#include "history/recording.h"

namespace vantrel::cli::history_cmd {
namespace {

// Lists the history as CSV, JSON lines or a workbook, sends queued results and makes backups, all
// driven by the shared Options(). PrintHistory turns the options into one filter, then hands over
// to the correction log, to PrintWorkbook or to its own streaming loop. Both result listings first
// report queued results on stderr, then walk the store with ForEach, whose callback returns true
// to go on and false to stop. A HistoryError caught here ends the command with kExitFailed, a
// mistake in the options with kExitUsage.
int ParseModeOption(const std::string& text) {
  // Names are tried first, so text that ModeOfCell knows is not read as a number.
  if (auto code = history::ModeOfCell(text)) return *code;
  try {
    size_t used = 0;
    // Base 0 goes by the prefix: "38" and "0x26" both give 38, while "010" is octal and gives 8.
    const int code = std::stoi(text, &used, 0);
    // stoi stops at the first character it cannot use, so "8x" gives 8 with used at 1 of 2 and is
    // rejected, as is 256. Text without a number throws and ends in the same usage error.
    if (used == text.size() && code >= 0 && code <= 0xFF) return code;
  } catch (const std::exception&) {
  }
  throw CliFailure(kExitUsage, "--mode: not a mode name or code: " + text);
}

// Results waiting for this database (and any left by an earlier version in its one queue
// for no named database) are said on stderr, where they do not mix with the listing.
void SayWhatWaits(const history::DatabaseTarget& target) {
  history::DatabaseRecorder recorder(target);
  const history::HistoryState state = recorder.RefreshState();
  if (state.waiting) PrintError(state.Text() + "; send them with \"vantrel-cli history send\"");
  const size_t legacy = history::ReadQueue(history::LegacyQueuePath()).entries.size();
  if (legacy)
    PrintError(std::to_string(legacy) + " results of an earlier version wait in " +
               history::LegacyQueuePath() +
               " for a database it did not name; they are left there (the day's files hold "
               "them: import those into the database they belong to)");
}

// The listing as a workbook for spreadsheets, in the file --output names (never a terminal).
void PrintWorkbook(const history::DatabaseTarget& target, const history::HistoryFilter& filter) {
  HistoryOptions& o = Options();
  if (o.output.empty())
    throw CliFailure(kExitUsage, "--format xlsx writes a file: name it with --output FILE");
  SayWhatWaits(target);
  history::XlsxExport book(o.output);
  size_t n = 0;
  try {
    history::HistoryStore store(target);
    store.ForEach(filter, [&](const history::HistoryEntry& e) {
      // True skips a result with another verdict without counting it and keeps the walk going; a
      // failed Add below ends the walk.
      if (!o.verdict.empty() && !VerdictIs(e, o.verdict)) return true;
      ++n;
      return !book.Add(e, ListingVerdict(e)).failed();
    });
  } catch (const history::HistoryError& e) {
    throw CliFailure(kExitFailed, e.what());
  }
  if (const Failure f = book.Finish(); f.failed()) throw CliFailure(kExitFailed, f.text);
  std::printf("%zu %s written to %s\n", n, n == 1 ? "result" : "results",
              DisplayText(o.output).c_str());
  std::fflush(stdout);
}

}  // namespace

// "Send now": what waits for the database goes into it, or the command says what still waits.
void SendNow() {
  HistoryOptions& o = Options();
  const history::DatabaseTarget target = history::ResolveTarget(o.db);
  if (!target.ok()) throw CliFailure(kExitUsage, target.failure.text);
  history::DatabaseRecorder recorder(target);
  size_t sent = 0;
  // The failure is held back until the count is printed, so a flush that stops partway still tells
  // what went through: of 5 queued with 3 sent, "3 results sent" comes first, then "2 still
  // waiting".
  const Failure failure = recorder.FlushQueue(&sent);
  const history::HistoryState state = recorder.RefreshState();
  std::printf("%zu %s sent to %s\n", sent, sent == 1 ? "result" : "results",
              target.Display().c_str());
  std::fflush(stdout);
  if (failure.failed() || state.waiting)
    throw CliFailure(kExitFailed, std::to_string(state.waiting) + " still waiting for " +
                                      target.Display() +
                                      (failure.failed() ? ": " + failure.text : std::string()));
}

// A copy of the local history at one moment (SQLite); PostgreSQL's is pg_dump's work.
void Backup() {
  HistoryOptions& o = Options();
  const history::DatabaseTarget target = history::ResolveTarget(o.db);
  if (!target.ok()) throw CliFailure(kExitUsage, target.failure.text);
  const history::BackupReport r = history::BackupHistory(target, o.backupFile);
  // For PostgreSQL a failure counts as wrong usage, since such a history is not copied by this
  // command; for other targets it is a failed run.
  if (r.failure.failed())
    throw CliFailure(target.backend == history::Backend::kPostgresql ? kExitUsage : kExitFailed,
                     r.failure.text);
  std::printf("%zu %s of %s backed up to %s\n", r.results, r.results == 1 ? "result" : "results",
              DisplayText(target.Display()).c_str(), DisplayText(o.backupFile).c_str());
  std::fflush(stdout);
}

void PrintHistory() {
  HistoryOptions& o = Options();
  history::HistoryFilter filter = o.filter;
  // --withdrawn wins when both flags are set; with neither, the filter keeps the setting it came
  // with.
  if (o.withdrawnOnly)
    filter.withdrawn = history::HistoryFilter::Withdrawn::kOnly;
  else if (o.alsoWithdrawn)
    filter.withdrawn = history::HistoryFilter::Withdrawn::kAlso;
  if (!o.mode.empty()) filter.mode = ParseModeOption(o.mode);
  for (const std::string* date : {&filter.from, &filter.to})
    if (!date->empty() && !history::IsIsoDate(*date))
      throw CliFailure(kExitUsage, "not a date YYYY-MM-DD: " + *date);
  // Taken before the product aliases, the xlsx branch and the --output check, so none of these
  // applies to the correction log; a format other than json gives CSV there.
  if (o.corrections) {
    PrintCorrections(history::ResolveTarget(o.db), filter, o.format == "json");
    return;
  }
  if (!filter.product.empty()) filter.productAliases = CatalogueNamesOf(filter.product);
  // Streamed: each result is printed as the database hands it over, whatever the size of the
  // history.
  const bool json = o.format == "json";
  // Once a write fails this stays false: no later text is tried, and the callback below returns
  // it, which ends the walk over the history too.
  bool written = true;
  auto print = [&written](const std::string& text) {
    written = written && std::fputs(text.c_str(), stdout) != EOF;
  };
  const history::DatabaseTarget target = history::ResolveTarget(o.db);
  if (!target.ok()) throw CliFailure(kExitUsage, target.failure.text);
  if (o.format == "xlsx") {
    PrintWorkbook(target, filter);
    return;
  }
  if (!o.output.empty())
    throw CliFailure(kExitUsage,
                     "--output is for --format xlsx; CSV and JSON go to standard output");
  SayWhatWaits(target);
  try {
    history::HistoryStore store(target);
    // The header passes through the same function as the rows, with a null entry, so it gains the
    // same extra column. JSON lines have no header.
    if (!json) print(WithVerdictCsv(history::CsvHeader(), nullptr));
    store.ForEach(filter, [&](const history::HistoryEntry& e) {
      if (!o.verdict.empty() && !VerdictIs(e, o.verdict)) return true;
      print(json ? WithVerdictJson(history::ToJson(e), e) + "\n"
                 : WithVerdictCsv(history::CsvLine(e), &e));
      return written;
    });
  } catch (const history::HistoryError& e) {
    std::fflush(stdout);
    throw CliFailure(kExitFailed, e.what());
  }
  // Buffered text may fail only when it is flushed, so a full disk can show here although every
  // fputs succeeded.
  if (std::fflush(stdout) != 0 || !written || std::ferror(stdout))
    throw CliFailure(kExitFailed, "the listing could not be written whole to the output");
}

}  // namespace vantrel::cli::history_cmd
