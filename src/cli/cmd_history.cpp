// --db, the registration of "history" and its subcommands (carried out in cmd_history_*.cpp),
// and the history side of poll --save and results --save.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_history.h"
#include "cli/cli_runtime.h"
#include "cli/cmd_history_parts.h"
#include "history/history_entry.h"
#include "history/history_recorder.h"
#include "history/history_roles.h"
#include "history/history_store.h"
#include "history/recording.h"
#include "measure/measurement_page_state.h"
#include "measure/modes.h"

namespace vantrel::cli {
namespace history_cmd {

// The options are bound to fields of this one object when the commands are registered, and the
// parser fills them later. As a static it outlives the registration, which is why the callbacks
// can call the history_cmd functions without passing anything.
HistoryOptions& Options() {
  static HistoryOptions options;  // one run of the tool
  return options;
}

}  // namespace history_cmd
namespace {

using history_cmd::HistoryOptions;
using history_cmd::Options;

// Made on first use, because the --db text is known only after parsing. The target is resolved
// once: a later change of o.db would not reach a recorder that already exists.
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
  // The identity is asked once and reused for later results of the run. The flag is set whatever
  // the answer was, so an instrument that did not give its identity is not asked again for each
  // row; a busy one returned above without setting it, so the next result tries again.
  if (!o.identityAsked) {
    o.identity = history::AskInstrumentIdentity(instrument);
    o.identityAsked = true;
  }
  history::TakeIdentity(e, o.identity);
  // Only a live result takes the correction in force now: a stored one was measured earlier,
  // perhaps under another correction. Unlike the identity it is asked for each result, since it
  // depends on the mode.
  if (e.modeCode && e.origin == history::Origin::kLive)
    e.correction = history::AskCorrectionInForce(instrument, *e.modeCode);
}

// Into the history, or its queue (said on stderr); the status tells which, or that it is lost.
history::RecordStatus RecordEntry(history::HistoryEntry& e) {
  HistoryOptions& o = Options();
  // These go into the caller's entry before anything else, because both the sample warning and the
  // recorder read them from it.
  e.sampleId = o.sample;
  e.operatorName = o.operatorName;
  e.note = o.note;
  if (!e.sampleId.empty()) {
    // One sample is one product: warn (the result is still recorded as asked).
    try {
      // This store serves the check alone and is closed before the recorder is used. A
      // HistoryError from it costs the warning, not the result.
      history::HistoryStore store(history::ResolveTarget(o.db));
      if (const std::string warning = SampleKindWarningOf(store, e); !warning.empty())
        PrintError("warning: " + warning);
    } catch (const history::HistoryError&) {
      // The database is away: the recorder queues the result and says so.
    }
  }
  // Only a queued result is reported here. A lost one is left to the caller: Record turns it into
  // a CliFailure, while RecordSavedResult hands the status back.
  history::RecordStatus status = Recorder().RecordResult(e);
  if (status.kind == history::RecordStatus::kQueued)
    PrintError(Recorder().State().Text() + "; send them with \"vantrel-cli history send\"");
  return status;
}

// Whether the entry is in the history itself (false: it waits in the queue); CliFailure when it
// is lost.
bool Record(history::HistoryEntry& e) {
  // A lost result throws, which also ends the loop in RecordStoredResults: the rows before it have
  // been dealt with, those after it are not tried.
  const history::RecordStatus status = RecordEntry(e);
  if (status.kind == history::RecordStatus::kLost)
    throw CliFailure(kExitFailed, "the result is in the daily files but not in the history: " +
                                      status.failure.text);
  return status.kind != history::RecordStatus::kQueued;
}
}  // namespace

history::RecordStatus RecordSavedResult(CliRuntime& rt, const MeasurementPageState& page,
                                        const history::Cells& cells, bool instrumentClock) {
  history::HistoryEntry e = history::EntryFromCells(cells, history::Origin::kLive);
  history::TakeMeasured(e, page.selectedMode, page.current.par1, page.current.par2,
                        page.current.temp1);
  history::StampPcTimeNow(e);
  // Without the instrument's clock the time in the cells is already the PC's, so it is taken as
  // the entry's PC time after the stamp of the present moment.
  if (!instrumentClock) history::TakeTimeAsPcTime(e);
  // This comes after the steps that fill the entry from the cells and the page, because it looks
  // at the entry's mode code and origin to decide whether to ask for a correction.
  AddInstrumentContext(rt, e);
  return RecordEntry(e);
}

bool RecordStoredResults(CliRuntime& rt, const std::vector<history::Cells>& rows) {
  // Taken once before the loop, so all rows of one reading carry the same PC time however long the
  // recording takes.
  const history::PcTimeNow now = history::PcTimeNowStamp();
  bool all = true;
  for (const history::Cells& cells : rows) {
    history::HistoryEntry e = history::EntryFromCells(cells, history::Origin::kStored);
    history::TakePcTime(e, now);  // when it was read
    AddInstrumentContext(rt, e);
    // Record stands first so that it runs for every row; with the operands swapped, the first
    // queued row would stop the later ones from being recorded. Recorded, queued, recorded makes
    // all true, false, false, and the third row is still sent. An empty list gives true.
    all = Record(e) && all;
  }
  return all;
}

const std::string& HistoryDatabaseOption() { return Options().db; }

void RegisterHistoryCommands(CLI::App& app, CliRuntime&) {
  HistoryOptions& o = Options();
  // The validator returns an empty text to accept and a message to refuse, so the failure text of
  // ParseTarget serves as it is and a malformed target is refused by the parser.
  app.add_option("--db", o.db,
                 "results history database: a PostgreSQL connection string "
                 "(postgresql://user@host/db, or postgresql: followed by libpq keywords) or an "
                 "SQLite file; default VANTREL_DB, else $XDG_DATA_HOME/vantrel/history.sqlite")
      ->type_name("DB")
      ->check(CLI::Validator(
          [](std::string& text) { return history::ParseTarget(text).failure.text; }, "DB"));
  for (const char* name : {"poll", "results"}) {
    CLI::App* sub = nullptr;
    // The lookup throws when the subcommand is not registered, and the options are then left out
    // without a word. Registering this group before poll and results would therefore lose
    // --sample, --operator and --note.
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
  // Kept as typed, outside o.filter, because it may be a name or a code and nothing at this point
  // resolves it.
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
  // The two flags cannot be combined: one narrows the listing to withdrawn results, the other adds
  // them to the rest.
  history
      ->add_flag("--deleted", o.alsoWithdrawn,
                 "also withdrawn results (deleted with \"Delete Item\"), marked in the "
                 "\"Withdrawn\" columns")
      ->excludes(withdrawnOnly);
  history->add_flag("--corrections", o.corrections,
                    "print the correction log instead (every Set and Reset; --from, --to, "
                    "--instrument and --format apply)");
  // None or one subcommand: none is allowed because plain "history" is the listing, and the limit
  // of one lets amend and withdraw share fields.
  history->require_subcommand(0, 1);
  history->fallthrough();  // --db may follow "history"

  auto* importCmd = history->add_subcommand(
      "import",
      "import daily workbooks (Octane dd-mm-yy.xls) and text journals (Octane dd-mm-yy.txt), or "
      "the daily files of a folder; results already there are not added again");
  importCmd->add_option("FILE", o.files, "files or folders")->required();
  // An option the subcommand does not know is passed to its parent. For --db after "history
  // import" both steps are needed: import passes it to history, and history to the app.
  importCmd->fallthrough();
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
  backup->callback([] { history_cmd::Backup(); });
  send->callback([] { history_cmd::SendNow(); });

  auto* amend = history->add_subcommand(
      "amend",
      "amend a recorded result: its place, product, sample, operator or note (never a measured "
      "value); the values recorded stay, the amendment (old -> new, when, who, why) is kept "
      "beside them and verdicts are judged on the amended product");
  amend->add_option("ID", o.resultKey, "the result's Id or Event, as the listing shows them")
      ->required();
  // The option names come from kAmendableFields, and index k ties a field to its text and its
  // option. The option pointer is kept because the text alone cannot tell an option given as empty
  // from one left out. The app owns the options, so the pointers hold only while it lives.
  for (size_t k = 0; k < history::kAmendableFields.size(); ++k) {
    const std::string name(history::AmendableFieldName(history::kAmendableFields[k]));
    o.amendedGiven[k] = amend->add_option("--" + name, o.amended[k], "the new " + name);
  }
  amend->add_option("--reason", o.reason, "why (required)")->required();
  amend->add_option("--by", o.by, "who amends (default: the login name)");
  amend->add_option("--at", o.at, "when, YYYY-MM-DD HH:MM:SS (default: now)")->type_name("TIME");
  amend->fallthrough();
  amend->callback([] { history_cmd::Amend(); });

  auto* withdraw = history->add_subcommand(
      "withdraw",
      "withdraw a recorded result: it stays in the history, marked, and is left out of "
      "statistics, trends and protocols; --take-back restores it (both are kept)");
  // Bound to the same key, reason, by and at fields as amend, which works because only one of the
  // two can be chosen in a run. Here the reason may be left out.
  withdraw->add_option("ID", o.resultKey, "the result's Id or Event, as the listing shows them")
      ->required();
  withdraw->add_option("--reason", o.reason, "why");
  withdraw->add_option("--by", o.by, "who withdraws (default: the login name)");
  withdraw->add_option("--at", o.at, "when, YYYY-MM-DD HH:MM:SS (default: now)")->type_name("TIME");
  withdraw->add_flag("--take-back", o.takeBack, "take the result's withdrawal back");
  withdraw->fallthrough();
  withdraw->callback([] { history_cmd::Withdraw(); });
  auto* verify = history->add_subcommand(
      "verify",
      "walk every instrument's chain of history rows (results, withdrawals, amendments, "
      "correction-log entries) and name each row changed, removed or inserted out of order "
      "since it was recorded; exit 1 when there is one");
  verify->fallthrough();
  verify->callback([] { history_cmd::Verify(); });
  auto* roles = history->add_subcommand(
      "roles",
      "print the SQL that sets up a shared PostgreSQL history's two roles: an owner role that "
      "owns the tables and brings them forward, and a station role for the stations that may "
      "read and add but never update, delete or truncate; run it with psql as a superuser in "
      "the history's database");
  // default_str changes only what the help shows and assigns nothing, so the value in o.roles must
  // itself start as this default, or the help and the printed SQL would disagree.
  roles->add_option("--owner", o.roles.owner, "the owner role's name")
      ->default_str(history::kDefaultOwnerRole)
      ->type_name("NAME");
  roles->add_option("--station", o.roles.station, "the station role's name")
      ->default_str(history::kDefaultStationRole)
      ->type_name("NAME");
  roles->callback([] { history_cmd::PrintRoles(); });
  importCmd->callback([] { history_cmd::Import(); });
  // The parser runs a parent's callback as well when a subcommand was given. Without the test,
  // "history verify" would also print the whole listing after its own work.
  history->callback([history] {
    if (history->get_subcommands().empty()) history_cmd::PrintHistory();
  });
}

}  // namespace vantrel::cli
