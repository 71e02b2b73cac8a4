// history, history import and --db; the history side of poll --save and results --save.
#include <CLI/CLI.hpp>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/login_name.h"
#include "cli/cli_history.h"
#include "cli/cli_runtime.h"
#include "device/text_codec.h"
#include "history/history_backup.h"
#include "history/history_chain.h"
#include "history/history_format.h"
#include "history/history_import.h"
#include "history/history_recorder.h"
#include "history/history_roles.h"
#include "history/history_store.h"
#include "history/history_xlsx.h"
#include "history/recording.h"
#include "measure/measurement_page_state.h"
#include "measure/modes.h"

namespace vantrel::cli {
namespace {

struct HistoryOptions {
  std::string db;  // --db
  // What poll --save and results --save add to each result.
  std::string sample;
  std::string operatorName;
  std::string note;
  // history
  history::HistoryFilter filter;
  std::string mode;
  std::string format = "csv";
  std::string output;          // --output: the workbook's file (xlsx)
  std::string backupFile;      // history backup FILE
  bool corrections = false;    // the correction log instead
  std::string verdict;         // only results with this verdict
  bool withdrawnOnly = false;  // --withdrawn
  bool alsoWithdrawn = false;  // --deleted
  // history import
  std::vector<std::string> files;
  // history amend / withdraw
  std::string resultKey;
  std::array<std::string, history::kAmendableFields.size()> amended;
  std::array<CLI::Option*, history::kAmendableFields.size()> amendedGiven{};
  std::string reason;
  std::string by;
  std::string at;
  bool takeBack = false;
  // history roles
  history::HistoryRoles roles;
  // The instrument's identity, asked once a run.
  bool identityAsked = false;
  history::InstrumentIdentity identity;
  std::unique_ptr<history::DatabaseRecorder> recorder;
};

HistoryOptions& Options() {
  static HistoryOptions options;  // one run of the tool
  return options;
}

history::DatabaseRecorder& Recorder() {
  HistoryOptions& o = Options();
  if (!o.recorder)
    o.recorder = std::make_unique<history::DatabaseRecorder>(history::ResolveTarget(o.db));
  return *o.recorder;
}

// Identity and correction are asked under the device lock; a busy instrument leaves them empty.
void AddInstrumentContext(CliRuntime& rt, history::HistoryEntry& e) {
  HistoryOptions& o = Options();
  Instrument& instrument = rt.instrument();
  CliMessageSink quiet;
  DeviceLockHold hold(instrument, quiet);
  if (!hold) return;
  if (!o.identityAsked) {
    o.identity = history::AskInstrumentIdentity(instrument);
    o.identityAsked = true;
  }
  history::TakeIdentity(e, o.identity);
  if (e.modeCode && e.origin == history::Origin::kLive)
    e.correction = history::AskCorrectionInForce(instrument, *e.modeCode);
}

// Into the history, or its queue (said on stderr); the status tells which, or that it is lost.
history::RecordStatus RecordEntry(history::HistoryEntry& e) {
  HistoryOptions& o = Options();
  e.sampleId = o.sample;
  e.operatorName = o.operatorName;
  e.note = o.note;
  if (!e.sampleId.empty()) {
    // One sample is one product: warn (the result is still recorded as asked).
    try {
      history::HistoryStore store(history::ResolveTarget(o.db));
      if (const std::string warning = SampleKindWarningOf(store, e); !warning.empty())
        PrintError("warning: " + warning);
    } catch (const history::HistoryError&) {
      // The database is away: the recorder queues the result and says so.
    }
  }
  history::RecordStatus status = Recorder().RecordResult(e);
  if (status.kind == history::RecordStatus::kQueued)
    PrintError(Recorder().State().Text() + "; send them with \"vantrel-cli history send\"");
  return status;
}

// Whether the entry is in the history itself (false: it waits in the queue); CliFailure when it
// is lost.
bool Record(history::HistoryEntry& e) {
  const history::RecordStatus status = RecordEntry(e);
  if (status.kind == history::RecordStatus::kLost)
    throw CliFailure(kExitFailed,
                     "the result is in the daily files but not in the history: " + status.error);
  return status.kind != history::RecordStatus::kQueued;
}

int ParseModeOption(const std::string& text) {
  if (auto code = history::ModeOfCell(text)) return *code;
  try {
    size_t used = 0;
    const int code = std::stoi(text, &used, 0);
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
  const size_t legacy = history::ReadQueue(history::LegacyQueuePath()).size();
  if (legacy)
    PrintError(std::to_string(legacy) + " results of an earlier version wait in " +
               history::LegacyQueuePath() +
               " for a database it did not name; they are left there (the day's files hold "
               "them: import those into the database they belong to)");
}

// "Send now": what waits for the database goes into it, or the command says what still waits.
void SendNow() {
  HistoryOptions& o = Options();
  const history::DatabaseTarget target = history::ResolveTarget(o.db);
  if (!target.ok()) throw CliFailure(kExitUsage, target.error);
  history::DatabaseRecorder recorder(target);
  size_t sent = 0;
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
      if (!o.verdict.empty() && !VerdictIs(e, o.verdict)) return true;
      ++n;
      return book.Add(e, ListingVerdict(e));
    });
  } catch (const history::HistoryError& e) {
    throw CliFailure(kExitFailed, e.what());
  }
  if (const Failure f = book.Finish(); f.failed()) throw CliFailure(kExitFailed, f.text);
  std::printf("%zu %s written to %s\n", n, n == 1 ? "result" : "results",
              DisplayText(o.output).c_str());
  std::fflush(stdout);
}

// A copy of the local history at one moment (SQLite); PostgreSQL's is pg_dump's work.
void Backup() {
  HistoryOptions& o = Options();
  const history::DatabaseTarget target = history::ResolveTarget(o.db);
  if (!target.ok()) throw CliFailure(kExitUsage, target.error);
  const history::BackupReport r = history::BackupHistory(target, o.backupFile);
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
  if (o.withdrawnOnly)
    filter.withdrawn = history::HistoryFilter::Withdrawn::kOnly;
  else if (o.alsoWithdrawn)
    filter.withdrawn = history::HistoryFilter::Withdrawn::kAlso;
  if (!o.mode.empty()) filter.mode = ParseModeOption(o.mode);
  for (const std::string* date : {&filter.from, &filter.to})
    if (!date->empty() && !history::IsIsoDate(*date))
      throw CliFailure(kExitUsage, "not a date YYYY-MM-DD: " + *date);
  if (o.corrections) {
    PrintCorrections(history::ResolveTarget(o.db), filter, o.format == "json");
    return;
  }
  if (!filter.product.empty()) filter.productAliases = CatalogueNamesOf(filter.product);
  // Streamed: each result is printed as the database hands it over, whatever the size of the
  // history.
  const bool json = o.format == "json";
  bool written = true;
  auto print = [&written](const std::string& text) {
    written = written && std::fputs(text.c_str(), stdout) != EOF;
  };
  const history::DatabaseTarget target = history::ResolveTarget(o.db);
  if (!target.ok()) throw CliFailure(kExitUsage, target.error);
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
  if (std::fflush(stdout) != 0 || !written || std::ferror(stdout))
    throw CliFailure(kExitFailed, "the listing could not be written whole to the output");
}

// The store of --db, and the result a name given on the command line names.
struct NamedResult {
  std::unique_ptr<history::HistoryStore> store;
  int64_t id = 0;
};
NamedResult OpenNamedResult() {
  HistoryOptions& o = Options();
  const history::DatabaseTarget target = history::ResolveTarget(o.db);
  if (!target.ok()) throw CliFailure(kExitUsage, target.error);
  NamedResult r;
  try {
    r.store = std::make_unique<history::HistoryStore>(target);
    const std::optional<int64_t> id = r.store->IdOfKey(o.resultKey);
    if (!id)
      throw CliFailure(kExitFailed, "the history holds no result " + DisplayText(o.resultKey) +
                                        " (give its Id or Event as the listing shows them)");
    r.id = *id;
  } catch (const history::HistoryError& e) {
    throw CliFailure(kExitFailed, e.what());
  }
  return r;
}

// Who: --by, else the login name.
std::string ActingName() {
  HistoryOptions& o = Options();
  return o.by.empty() ? LoginName() : o.by;
}

void Amend() {
  HistoryOptions& o = Options();
  std::vector<history::HistoryStore::FieldChange> changes;
  for (size_t k = 0; k < history::kAmendableFields.size(); ++k)
    if (o.amendedGiven[k] && o.amendedGiven[k]->count())
      changes.push_back({history::kAmendableFields[k], o.amended[k]});
  if (changes.empty())
    throw CliFailure(kExitUsage,
                     "history amend: give what changes (--place, --product, --sample, --operator "
                     "or --note); measured values are never amended");
  if (o.reason.empty()) throw CliFailure(kExitUsage, "history amend: --reason is required");
  NamedResult r = OpenNamedResult();
  std::vector<history::Amendment> made;
  try {
    made = r.store->Amend(r.id, changes, o.at, ActingName(), o.reason);
  } catch (const history::HistoryError& e) {
    throw CliFailure(kExitFailed, e.what());
  }
  for (const history::Amendment& a : made)
    std::printf("result %lld amended: %s \"%s\" -> \"%s\"\n", static_cast<long long>(r.id),
                std::string(history::AmendableFieldName(a.field)).c_str(),
                DisplayText(a.from).c_str(), DisplayText(a.to).c_str());
  std::fflush(stdout);
}

void Withdraw() {
  HistoryOptions& o = Options();
  NamedResult r = OpenNamedResult();
  history::Withdrawal w;
  try {
    w = o.takeBack ? r.store->TakeBackWithdrawal(r.id, o.at, ActingName(), o.reason)
                   : r.store->Withdraw(r.id, o.at, ActingName(), o.reason);
  } catch (const history::HistoryError& e) {
    throw CliFailure(kExitFailed, e.what());
  }
  std::printf("result %lld %s at %s%s\n", static_cast<long long>(r.id),
              w.withdrawn ? "withdrawn" : "restored (its withdrawal taken back)", w.when.c_str(),
              w.who.empty() ? "" : (" by " + DisplayText(w.who)).c_str());
  std::fflush(stdout);
}

void Import() {
  HistoryOptions& o = Options();
  std::vector<std::string> files;
  for (const std::string& f : o.files) {
    std::error_code ec;
    if (std::filesystem::is_directory(f, ec)) {
      const auto inFolder = history::DailyFilesIn(f);
      files.insert(files.end(), inFolder.begin(), inFolder.end());
    } else {
      files.push_back(f);
    }
  }
  history::ImportReport report;
  try {
    const history::DatabaseTarget target = history::ResolveTarget(o.db);
    if (!target.ok()) throw CliFailure(kExitUsage, target.error);
    history::HistoryStore store(target);
    report = history::ImportFiles(store, files);
  } catch (const history::HistoryError& e) {
    throw CliFailure(kExitFailed, e.what());
  }
  for (const auto& p : report.unreadable)
    PrintError(DisplayText(p.file) + (p.row ? " row " + std::to_string(p.row) : std::string()) +
               ": " + DisplayText(p.reason));
  for (const history::EditedRow& edited : report.edited) {
    std::string cells;
    for (const history::CellDifference& d : edited.cells)
      cells += (cells.empty() ? "" : ", ") + d.column + " \"" + DisplayText(d.workbook) +
               "\" (history \"" + DisplayText(d.history) + "\")";
    PrintError(DisplayText(edited.file) + " row " + std::to_string(edited.row) +
               ": not added, it differs from the history's result " +
               std::to_string(edited.resultId) + " of its instrument, time and mode: " + cells);
  }
  std::printf("%zu files: %zu new, %zu already present, %zu unreadable", report.files, report.added,
              report.present, report.unreadable.size());
  if (!report.edited.empty()) std::printf(", %zu differing from the history", report.edited.size());
  std::printf("\n");
  std::fflush(stdout);
  std::string failure;
  if (!report.unreadable.empty())
    failure = std::to_string(report.unreadable.size()) + " rows or files could not be read";
  if (!report.edited.empty())
    failure += (failure.empty() ? "" : "; ") + std::to_string(report.edited.size()) +
               (report.edited.size() == 1 ? " workbook row differs" : " workbook rows differ") +
               " from the history's results, changed after saving: not added (a place or product "
               "that the workbook has right is amended with vantrel-cli history amend ID)";
  if (!failure.empty()) throw CliFailure(kExitFailed, failure + "; the rest is imported");
}

// Walks every instrument's chain: each row changed, removed or added out of order is named
// (exit 1); else "OK" with what was walked.
void Verify() {
  HistoryOptions& o = Options();
  const history::DatabaseTarget target = history::ResolveTarget(o.db);
  if (!target.ok()) throw CliFailure(kExitUsage, target.error);
  history::ChainReport report;
  try {
    history::HistoryStore store(target);
    report = store.VerifyChains();
  } catch (const history::HistoryError& e) {
    throw CliFailure(kExitFailed, e.what());
  }
  auto counted = [](size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  for (const history::ChainProblem& p : report.problems) {
    std::string line =
        std::string(history::ChainKindName(p.kind)) + " row " + std::to_string(p.row);
    if (p.what != history::ChainProblem::kUnlinked)
      line += " (" +
              (p.chain.empty() ? std::string("no instrument named")
                               : "instrument \"" + DisplayText(p.chain) + "\"") +
              ", link " + std::to_string(p.seq) + ")";
    switch (p.what) {
      case history::ChainProblem::kChanged:
        line += ": changed since it was recorded";
        break;
      case history::ChainProblem::kRemoved:
        line += ": " + counted(static_cast<size_t>(p.missing), "row", "rows") +
                " of its chain removed before it";
        break;
      case history::ChainProblem::kOutOfOrder:
        line += ": inserted out of order (it does not follow the link before it)";
        break;
      case history::ChainProblem::kUnlinked:
        line += ": in no chain (added outside the program)";
        break;
    }
    std::printf("%s\n", line.c_str());
  }
  const std::string walked =
      counted(report.chains, "chain", "chains") + ", " +
      counted(report.results, "result row", "result rows") + ", " +
      counted(report.withdrawals, "withdrawal", "withdrawals") + ", " +
      counted(report.amendments, "amendment", "amendments") + ", " +
      counted(report.corrections, "correction-log entry", "correction-log entries");
  if (report.problems.empty()) std::printf("OK: %s\n", walked.c_str());
  std::fflush(stdout);
  if (!report.problems.empty())
    throw CliFailure(kExitFailed, counted(report.problems.size(), "problem", "problems") +
                                      " in the history's chains (" + walked + ")");
}

// The SQL of the owner and the station role, on standard output (to be piped into psql).
void PrintRoles() {
  HistoryOptions& o = Options();
  const std::pair<const char*, const std::string*> names[] = {{"--owner", &o.roles.owner},
                                                              {"--station", &o.roles.station}};
  for (const auto& [option, name] : names)
    if (const std::string why = history::RoleNameProblem(*name); !why.empty())
      throw CliFailure(kExitUsage, std::string(option) + " " + DisplayText(*name) + ": " + why);
  std::string sql;
  try {
    sql = history::RolesSql(o.roles);
  } catch (const std::invalid_argument& e) {
    throw CliFailure(kExitUsage, e.what());
  }
  if (std::fputs(sql.c_str(), stdout) == EOF || std::fflush(stdout) != 0)
    throw CliFailure(kExitFailed, "the SQL could not be written whole to the output");
}

}  // namespace

history::RecordStatus RecordSavedResult(CliRuntime& rt, const MeasurementPageState& page,
                                        const history::Cells& cells, bool instrumentClock) {
  history::HistoryEntry e = history::EntryFromCells(cells, history::Origin::kLive);
  history::TakeMeasured(e, page.selectedMode, page.current.par1, page.current.par2,
                        page.current.temp1);
  history::StampPcTimeNow(e);
  if (!instrumentClock) history::TakeTimeAsPcTime(e);
  AddInstrumentContext(rt, e);
  return RecordEntry(e);
}

bool RecordStoredResults(CliRuntime& rt, const std::vector<history::Cells>& rows) {
  const history::PcTimeNow now = history::PcTimeNowStamp();
  bool all = true;
  for (const history::Cells& cells : rows) {
    history::HistoryEntry e = history::EntryFromCells(cells, history::Origin::kStored);
    history::TakePcTime(e, now);  // when it was read
    AddInstrumentContext(rt, e);
    all = Record(e) && all;
  }
  return all;
}

const std::string& HistoryDatabaseOption() { return Options().db; }

void RegisterHistoryCommands(CLI::App& app, CliRuntime&) {
  HistoryOptions& o = Options();
  app.add_option("--db", o.db,
                 "results history database: a PostgreSQL connection string "
                 "(postgresql://user@host/db, or postgresql: followed by libpq keywords) or an "
                 "SQLite file; default VANTREL_DB, else $XDG_DATA_HOME/vantrel/history.sqlite")
      ->type_name("DB")
      ->check(
          CLI::Validator([](std::string& text) { return history::ParseTarget(text).error; }, "DB"));
  for (const char* name : {"poll", "results"}) {
    CLI::App* sub = nullptr;
    try {
      sub = app.get_subcommand(name);
    } catch (const CLI::OptionNotFound&) {
      continue;
    }
    sub->add_option("--sample", o.sample, "with --save: sample id kept in the history");
    sub->add_option("--operator", o.operatorName, "with --save: operator kept in the history");
    sub->add_option("--note", o.note, "with --save: note kept in the history");
  }

  auto* history = app.add_subcommand(
      "history",
      "print the results history: CSV with the 23 column names and the history's own columns, "
      "or JSON lines; oldest first");
  history->add_option("--from", o.filter.from, "first day, YYYY-MM-DD")->type_name("DATE");
  history->add_option("--to", o.filter.to, "last day, YYYY-MM-DD")->type_name("DATE");
  history->add_option("--place", o.filter.place, "place of sampling");
  history->add_option("--product", o.filter.product,
                      "product name, or any of its names in the product catalogue, without "
                      "regard to case");
  history->add_option("--mode", o.mode, "mode name (\"Cetane\") or code (8, 0x26)");
  history->add_option("--instrument", o.filter.serial, "instrument serial number")
      ->type_name("SERIAL");
  history->add_option("--text", o.filter.text,
                      "text in place, product, mode, sample, operator or note");
  history->add_option("--last", o.filter.limit, "only the newest N results")->type_name("N");
  history
      ->add_option("--format", o.format,
                   "csv (default), json, or xlsx: a workbook for spreadsheets (numbers as "
                   "numbers, times as dates, serials as texts) in the file --output names")
      ->check(CLI::IsMember({"csv", "json", "xlsx"}));
  history->add_option("--output", o.output, "with --format xlsx: the workbook's file")
      ->type_name("FILE");
  history
      ->add_option("--verdict", o.verdict,
                   "only results with this verdict: pass, borderline, fail or not-judged")
      ->type_name("VERDICT");
  auto* withdrawnOnly = history->add_flag(
      "--withdrawn", o.withdrawnOnly,
      "only withdrawn results (\"Withdrawn\" says when, \"Withdrawn by\" who, \"Withdrawal "
      "reason\" why); they are never counted in statistics or protocols");
  history
      ->add_flag("--deleted", o.alsoWithdrawn,
                 "also withdrawn results (deleted with \"Delete Item\"), marked in the "
                 "\"Withdrawn\" columns")
      ->excludes(withdrawnOnly);
  history->add_flag("--corrections", o.corrections,
                    "print the correction log instead (every Set and Reset; --from, --to, "
                    "--instrument and --format apply)");
  history->require_subcommand(0, 1);
  history->fallthrough();  // --db may follow "history"

  auto* import = history->add_subcommand(
      "import",
      "import daily workbooks (Octane dd-mm-yy.xls) and text journals (Octane dd-mm-yy.txt), or "
      "the daily files of a folder; results already there are not added again");
  import->add_option("FILE", o.files, "files or folders")->required();
  import->fallthrough();
  auto* send = history->add_subcommand(
      "send",
      "Send now: record the results waiting for the database (queued while it could not be "
      "reached) in it; exit 1 when some still wait");
  send->fallthrough();
  auto* backup = history->add_subcommand(
      "backup",
      "copy the local (SQLite) history, as it is at one moment, into FILE while stations go on "
      "recording; a PostgreSQL history is backed up with pg_dump");
  backup->add_option("FILE", o.backupFile, "the copy's file (replaced only by a whole copy)")
      ->required();
  backup->fallthrough();
  backup->callback([] { Backup(); });
  send->callback([] { SendNow(); });

  auto* amend = history->add_subcommand(
      "amend",
      "amend a recorded result: its place, product, sample, operator or note (never a measured "
      "value); the values recorded stay, the amendment (old -> new, when, who, why) is kept "
      "beside them and verdicts are judged on the amended product");
  amend->add_option("ID", o.resultKey, "the result's Id or Event, as the listing shows them")
      ->required();
  for (size_t k = 0; k < history::kAmendableFields.size(); ++k) {
    const std::string name(history::AmendableFieldName(history::kAmendableFields[k]));
    o.amendedGiven[k] = amend->add_option("--" + name, o.amended[k], "the new " + name);
  }
  amend->add_option("--reason", o.reason, "why (required)")->required();
  amend->add_option("--by", o.by, "who amends (default: the login name)");
  amend->add_option("--at", o.at, "when, YYYY-MM-DD HH:MM:SS (default: now)")->type_name("TIME");
  amend->fallthrough();
  amend->callback([] { Amend(); });

  auto* withdraw = history->add_subcommand(
      "withdraw",
      "withdraw a recorded result: it stays in the history, marked, and is left out of "
      "statistics, trends and protocols; --take-back restores it (both are kept)");
  withdraw->add_option("ID", o.resultKey, "the result's Id or Event, as the listing shows them")
      ->required();
  withdraw->add_option("--reason", o.reason, "why");
  withdraw->add_option("--by", o.by, "who withdraws (default: the login name)");
  withdraw->add_option("--at", o.at, "when, YYYY-MM-DD HH:MM:SS (default: now)")->type_name("TIME");
  withdraw->add_flag("--take-back", o.takeBack, "take the result's withdrawal back");
  withdraw->fallthrough();
  withdraw->callback([] { Withdraw(); });
  auto* verify = history->add_subcommand(
      "verify",
      "walk every instrument's chain of history rows (results, withdrawals, amendments, "
      "correction-log entries) and name each row changed, removed or inserted out of order "
      "since it was recorded; exit 1 when there is one");
  verify->fallthrough();
  verify->callback([] { Verify(); });
  auto* roles = history->add_subcommand(
      "roles",
      "print the SQL that sets up a shared PostgreSQL history's two roles: an owner role that "
      "owns the tables and brings them forward, and a station role for the stations that may "
      "read and add but never update, delete or truncate; run it with psql as a superuser in "
      "the history's database");
  roles->add_option("--owner", o.roles.owner, "the owner role's name")
      ->default_str(history::kDefaultOwnerRole)
      ->type_name("NAME");
  roles->add_option("--station", o.roles.station, "the station role's name")
      ->default_str(history::kDefaultStationRole)
      ->type_name("NAME");
  roles->callback([] { PrintRoles(); });
  import->callback([] { Import();
});
history->callback([history] {
  if (history->get_subcommands().empty()) PrintHistory();
});
}  // namespace vantrel::cli

}  // namespace vantrel::cli
