#include "transfer/table_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "base/atomic_file.h"
#include "base/printf_text.h"
#include "base/trace.h"
#include "tables/catalogue.h"
#include "transfer/backup_folder.h"

namespace vantrel {

namespace {

using Kind = TransferFailure::Kind;
namespace fs = std::filesystem;

// Rows named in one line of text; the rest are counted.
constexpr size_t kRowsNamed = 8;

// The device layer takes only the answer to the row's own request (its table and row), so a
// late answer or a frame the instrument sends on its own never stands in for it.
Reply ReadRow(Instrument& instrument, int table, int row, std::string& text) {
  Reply reply = instrument.RowOf(table, row);
  if (reply.ok()) text = reply.text;
  return reply;
}

// Failure of a row exchange that was not answered or refused; line is the backup file's line
// of the row (0 for a backup).
TransferFailure RowFailure(const Reply& reply, int table, int row, int line) {
  std::string text;
  Kind kind = Kind::kRefused;
  if (!reply.answered) {
    kind = Kind::kNoAnswer;
    text = PrintfText("no answer at table %d, row %d", table, row);
  } else {
    text = PrintfText("the instrument refused table %d, row %d (reply code 0x%02X)", table, row,
                      reply.code & 0xFF);
  }
  if (line > 0) text += PrintfText(" (line %d)", line);
  Trace("table transfer: %s\n", text.c_str());
  return {kind, table, row, line, std::move(text), {}};
}

// "table 3, row 2; table 5, row 0" (with " is empty" and the like when given), the first
// kRowsNamed of them, then "and N more".
template <typename Row, typename Describe>
std::string RowList(const std::vector<Row>& rows, Describe describe) {
  std::string text;
  for (size_t k = 0; k < rows.size() && k < kRowsNamed; ++k) {
    if (k > 0) text += "; ";
    text += describe(rows[k]);
  }
  if (rows.size() > kRowsNamed) text += PrintfText("; and %zu more", rows.size() - kRowsNamed);
  return text;
}

using RowAddresses = std::vector<std::pair<int, int>>;

std::string RowsWord(size_t n) { return n == 1 ? "row" : "rows"; }

std::string AddressList(const RowAddresses& rows) {
  return RowList(rows, [](const std::pair<int, int>& r) {
    return PrintfText("table %d, row %d", r.first, r.second);
  });
}

std::string ProblemList(const std::vector<UnsendableRow>& rows) {
  return RowList(rows, [](const UnsendableRow& r) {
    return PrintfText("table %d, row %d %s", r.table, r.row, RowTextProblemText(r.problem));
  });
}

// The warning of a backup (which: "the backup", "the safety backup", "the comparison"):
// the rows the instrument refused to read, then the other rows a restore cannot send.
std::string BackupWarning(const RowAddresses& unreadable,
                          const std::vector<UnsendableRow>& unsendable,
                          const std::string& which = "the backup") {
  std::string text;
  if (!unreadable.empty())
    text =
        PrintfText("%s lacks %zu %s the instrument refused to read (kept empty): ", which.c_str(),
                   unreadable.size(), RowsWord(unreadable.size()).c_str()) +
        AddressList(unreadable);
  const std::set<std::pair<int, int>> named(unreadable.begin(), unreadable.end());
  std::vector<UnsendableRow> others;
  for (const UnsendableRow& r : unsendable)
    if (!named.count({r.table, r.row})) others.push_back(r);
  if (others.empty()) return text;
  if (!text.empty()) text += "; ";
  return text +
         PrintfText("%s holds %zu %s a restore cannot write back: ", which.c_str(), others.size(),
                    RowsWord(others.size()).c_str()) +
         ProblemList(others);
}

std::string NotSentText(const std::vector<UnsendableRow>& rows, size_t total,
                        const char* verb = "not sent") {
  return PrintfText("%zu of %zu rows %s (no row write can carry them): ", rows.size(), total,
                    verb) +
         ProblemList(rows);
}

// The transfers run in the application; leave the boot loader first. A failure when the
// program question goes unanswered: then nothing is transferred.
TransferFailure LeaveBootLoader(Instrument& instrument) {
  const Reply id = instrument.ProgramId();
  if (!id.answered) return TransferFailure::Of(Kind::kNoAnswer, "no answer from device");
  // The switch's answer is not looked at: the first table request tells whether it worked.
  if (id.ok() && ShowsBootLoader5(id.text)) static_cast<void>(instrument.Switch());
  return {};
}

void EmptyBar(TransferView& view, int total) { view.ShowTableProgress(0, total > 0 ? total : 1); }

TransferFailure RestoreLocked(Instrument& instrument, TransferView& view, const std::string& path,
                              const RestoreOptions& options, TransferOutcome& out) {
  BackupPlan plan;
  if (TransferFailure loaded = LoadBackupPlan(path, plan); loaded.failed()) return loaded;
  if (TransferFailure left = LeaveBootLoader(instrument); left.failed()) return left;

  BackupPlan before;
  const bool read =
      options.dryRun || options.safetyBackup || options.ask == RestoreOptions::Ask::kAfterComparing;
  const std::string which =
      !options.dryRun && options.safetyBackup ? "the safety backup" : "the comparison";
  if (read) {
    if (TransferFailure f = ReadTables(instrument, view, before, &out.unreadable); f.failed()) {
      if (!options.dryRun)
        f.text = (options.safetyBackup ? "no safety backup: " : "cannot compare: ") + f.text +
                 "; nothing was written";
      return f;
    }
    out.changes = CompareTables(before, plan);
    out.compared = true;
  }
  const size_t rows = plan.directory.size() + plan.rows.size();
  if (options.dryRun) {
    out.notSent = UnsendableRows(plan);
    out.warning = BackupWarning(out.unreadable, {}, which);
    if (!out.notSent.empty()) {
      if (!out.warning.empty()) out.warning += "; ";
      out.warning += NotSentText(out.notSent, rows, "would not be sent");
    }
    return {};
  }

  if (options.ask == RestoreOptions::Ask::kAfterComparing) {
    std::string question = RestoreQuestion(path);
    if (!out.unreadable.empty()) {
      std::string lacks = BackupWarning(out.unreadable, {}, which);
      lacks[0] = 'T';
      question += "\n\n" + lacks + ".";
    }
    view.SetWaitCursor(false);
    const bool yes = view.ConfirmRestore(kConfirmTitle, question, out.changes);
    view.SetWaitCursor(true);
    if (!yes) return TransferFailure::Of(Kind::kCancelled, kCancelledText);
  }
  if (options.safetyBackup) {
    TransferFailure f =
        SaveSafetyBackup(before, options.safetyFolder, instrument.clock().Now(), out.safetyBackup);
    if (f.failed()) {
      f.kind = Kind::kSafety;
      f.text = "no safety backup: " + f.text + "; nothing was written";
      return f;
    }
    // Such a safety backup cannot undo this restore whole: say so now, not at the undo.
    out.unsendable = UnsendableRows(before);
  }
  out.warning = BackupWarning(out.unreadable, out.unsendable, which);
  return WriteTables(instrument, plan, view, &out.notSent);
}

}  // namespace

std::string RestoreQuestion(const std::string& path) {
  return PrintfText("New tables \n%s\n will write into device", path.c_str());
}

std::string FailureStateText(const TransferFailure& failure) {
  // Stopped by the operator is not a failure.
  if (failure.kind == Kind::kCancelled) return kCancelledState;
  return kFailedPrefix + failure.text;
}

std::string DoneStateText(const TransferOutcome& outcome) {
  return outcome.warning.empty() ? std::string(kDoneText)
                                 : std::string(kDoneText) + "; warning: " + outcome.warning;
}

TransferFailure ReadTables(Instrument& instrument, TransferView& view, BackupPlan& plan,
                           std::vector<std::pair<int, int>>* refused) {
  plan = {};
  if (refused) refused->clear();
  int line = 1;  // the header of table 0
  // The first refusal, which ends the reading when nothing else could be read.
  std::optional<Reply> firstRefusal;
  std::pair<int, int> firstRefused;
  size_t answered = 0;
  auto take = [&](int table, int row, BackupRow& out) -> TransferFailure {
    out = {table, row, ++line, {}};
    const Reply reply = ReadRow(instrument, table, row, out.text);
    if (reply.ok()) {
      ++answered;
      return {};
    }
    if (!reply.refused || !refused) return RowFailure(reply, table, row, 0);
    // A refusal is not a row: the row stays empty, which is how the file keeps it.
    Trace("table transfer: reading table %d, row %d refused (reply code 0x%02X)\n", table, row,
          reply.code);
    if (!firstRefusal) {
      firstRefusal = reply;
      firstRefused = {table, row};
    }
    refused->push_back({table, row});
    return {};
  };

  plan.directory.resize(kBackupTableCount);
  int counts[kBackupTableCount] = {};
  for (int i = 0; i < kBackupTableCount; ++i) {
    BackupRow& row = plan.directory[static_cast<size_t>(i)];
    if (TransferFailure f = take(kDirectoryTable, i, row); f.failed()) return f;
    // A directory row too short for a count describes an empty table.
    counts[i] = std::max(RowCountOf(row.text), 0);
    plan.total += counts[i];
  }
  plan.directoryRows = counts[0];
  if (answered == 0 && firstRefusal)  // nothing at all could be read: no backup
    return RowFailure(*firstRefusal, firstRefused.first, firstRefused.second, 0);

  int done = counts[0];
  plan.rows.reserve(static_cast<size_t>(plan.total - counts[0]));
  for (int t = 1; t < kBackupTableCount; ++t) {
    ++line;  // the header of table t
    for (int r = 0; r < counts[t]; ++r) {
      BackupRow row;
      if (TransferFailure f = take(t, r, row); f.failed()) {
        EmptyBar(view, plan.total);
        return f;
      }
      plan.rows.push_back(std::move(row));
      ++done;
      view.ShowTableProgress(done, plan.total);
      if (view.StopRequested()) {
        EmptyBar(view, plan.total);
        return TransferFailure::Of(Kind::kCancelled, "cancelled");
      }
    }
  }
  EmptyBar(view, plan.total);
  return {};
}

TransferFailure WriteTables(Instrument& instrument, const BackupPlan& plan, TransferView& view,
                            std::vector<UnsendableRow>* notSent) {
  // The file's directory goes in first: its row counts tell the instrument how many rows
  // each table has before they are written. A refused row is noted and the rest still go
  // in, so the instrument is not left with the file's directory and part of its tables. A
  // row no frame can carry is not sent (an empty one would be the row read request): the
  // instrument keeps its own row there.
  std::vector<std::pair<int, int>> refused;
  std::vector<UnsendableRow> skipped;
  if (notSent) notSent->clear();
  TransferFailure failure;
  auto send = [&](const BackupRow& row) {
    if (const RowTextProblem problem = CheckRowText(row.text); problem != RowTextProblem::kNone) {
      Trace("table transfer: table %d, row %d not sent: it %s\n", row.table, row.row,
            RowTextProblemText(problem));
      skipped.push_back({row.table, row.row, problem});
      return true;
    }
    const Reply reply = instrument.StoreRow(row.table, row.row, row.text);
    if (reply.refused) {
      Trace("table transfer: table %d, row %d refused (reply code 0x%02X)\n", row.table, row.row,
            reply.code);
      refused.push_back({row.table, row.row});
      return true;
    }
    if (reply.answered) return true;
    failure = RowFailure(reply, row.table, row.row, row.line);
    if (!refused.empty()) {
      failure.text += PrintfText("; refused before it: %zu %s", refused.size(),
                                 RowsWord(refused.size()).c_str());
      failure.refusedRows = refused;
    }
    if (!skipped.empty())
      failure.text += PrintfText("; not sent before it (no row write can carry them): %zu %s",
                                 skipped.size(), RowsWord(skipped.size()).c_str());
    if (notSent) *notSent = skipped;
    return false;
  };

  for (const BackupRow& row : plan.directory)
    if (!send(row)) return failure;
  int done = plan.directoryRows;
  for (const BackupRow& row : plan.rows) {
    if (!send(row)) {
      EmptyBar(view, plan.total);
      return failure;
    }
    ++done;
    view.ShowTableProgress(done, plan.total);
  }
  EmptyBar(view, plan.total);
  if (notSent) *notSent = skipped;
  if (refused.empty() && skipped.empty()) return {};
  const size_t total = plan.directory.size() + plan.rows.size();
  std::string text;
  if (!refused.empty())
    text = PrintfText("the instrument refused %zu of %zu rows: ", refused.size(), total) +
           AddressList(refused);
  if (!skipped.empty()) text += (text.empty() ? "" : "; ") + NotSentText(skipped, total);
  const std::pair<int, int> first = refused.empty()
                                        ? std::make_pair(skipped.front().table, skipped.front().row)
                                        : refused.front();
  return {refused.empty() ? Kind::kBadRow : Kind::kRefused,
          first.first,
          first.second,
          0,
          std::move(text),
          std::move(refused)};
}

TransferFailure BackupTables(Instrument& instrument, const std::string& path, TransferView& view,
                             TransferOutcome* outcome) {
  // Created first: a folder that cannot take the file fails before the instrument is read.
  AtomicFileWriter file;
  if (!file.Open(path)) return TransferFailure::Of(Kind::kFile, file.error());
  BackupPlan plan;
  RowAddresses unreadable;
  if (TransferFailure f = ReadTables(instrument, view, plan, &unreadable); f.failed()) return f;
  if (!file.Write(FormatBackupFile(plan)) || !file.Commit())
    return TransferFailure::Of(Kind::kFile, file.error());
  if (outcome) {
    outcome->unsendable = UnsendableRows(plan);
    outcome->unreadable = std::move(unreadable);
    outcome->warning = BackupWarning(outcome->unreadable, outcome->unsendable);
  }
  return {};
}

TransferFailure RestoreTables(Instrument& instrument, const std::string& path, TransferView& view) {
  BackupPlan plan;
  if (TransferFailure loaded = LoadBackupPlan(path, plan); loaded.failed()) return loaded;
  return WriteTables(instrument, plan, view);
}

TransferFailure UploadTables(Instrument& instrument, TransferView& view, const std::string& path,
                             TransferOutcome* outcome) {
  TransferOutcome localOutcome;
  TransferOutcome& out = outcome ? *outcome : localOutcome;
  out = {};
  TransferFailure result;
  // Temporary files of a backup, an earlier copy or a safety backup whose writer was killed.
  RemoveStaleTemporaryFiles(FolderOf(path));
  RemoveStaleTemporaryFiles(BackupsFolderOf(path));
  BusyScope busy;  // until the state line says how it ended
  {
    DeviceLockHold hold(instrument, instrument.messages());
    if (!hold) return DeviceLockFailure();
    view.SetStateText(kReadingText);
    busy.Begin(&view);
    result = [&] {
      AtomicFileWriter file;
      if (!file.Open(path)) return TransferFailure::Of(Kind::kFile, file.error());
      if (TransferFailure left = LeaveBootLoader(instrument); left.failed()) return left;
      BackupPlan plan;
      if (TransferFailure f = ReadTables(instrument, view, plan, &out.unreadable); f.failed())
        return f;
      const std::string content = FormatBackupFile(plan);
      out.unsendable = UnsendableRows(plan);
      out.warning = BackupWarning(out.unreadable, out.unsendable);
      return ReplaceBackup(path, content, file, out);
    }();
  }
  view.SetStateText(result.failed() ? FailureStateText(result) : DoneStateText(out));
  return result;
}

TransferFailure DownloadTables(Instrument& instrument, TransferView& view, const std::string& path,
                               const RestoreOptions& options, TransferOutcome* outcome) {
  if (!options.dryRun && options.ask == RestoreOptions::Ask::kFirst &&
      !view.Confirm(kConfirmTitle, RestoreQuestion(path)))
    return TransferFailure::Of(Kind::kCancelled, "cancelled");
  TransferOutcome localOutcome;
  TransferOutcome& out = outcome ? *outcome : localOutcome;
  out = {};
  TransferFailure result;
  BusyScope busy;  // until the device lock is given back
  {
    DeviceLockHold hold(instrument, instrument.messages());
    if (!hold) return DeviceLockFailure();
    busy.Begin(&view);
    view.SetStateText(options.dryRun ? kReadingText : kWritingText);
    result = RestoreLocked(instrument, view, path, options, out);
    if (!result.failed())
      view.SetStateText(DoneStateText(out));
    else
      view.SetStateText(result.kind == Kind::kCancelled ? std::string(kCancelledText)
                                                        : FailureStateText(result));
  }
  return result;
}

TransferFailure UndoLastDownload(Instrument& instrument, TransferView& view,
                                 const RestoreOptions& options, TransferOutcome* outcome) {
  const auto last = LastSafetyBackup(options.safetyFolder);
  if (!last) {
    const std::string text = "no backup made before a download in " + options.safetyFolder;
    view.SetStateText(kFailedPrefix + text);
    return TransferFailure::Of(Kind::kFile, text);
  }
  return DownloadTables(instrument, view, *last, options, outcome);
}

}  // namespace vantrel
