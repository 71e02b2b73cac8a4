#include "transfer/table_transfer.h"

#include <chrono>
#include <cstring>

#include "base/atomic_file.h"
#include "base/printf_text.h"
#include "link/trace.h"
#include "tables/catalogue.h"

namespace vantrel {

namespace {

using Kind = TransferFailure::Kind;

constexpr int kRowCode = 0x03;
constexpr int kRefusedBit = 0x80;
// Any intact frame ends a wait, so a frame the instrument sends on its own can stand in for
// the answer to a row request. The request is then repeated after the line has settled, so
// that the real answer, still on its way, is not taken for the answer to the next request.
constexpr int kRowAttempts = 3;
constexpr auto kSettle = std::chrono::milliseconds(200);

enum class RowAnswer { kDone, kNoAnswer, kRefused, kForeign };

struct RowExchange {
  RowAnswer answer = RowAnswer::kDone;
  int code = -1;  // reply code of the last answer
};

RowExchange ReadRow(Instrument& instrument, int table, int row, std::string& text) {
  RowExchange x;
  for (int attempt = 0; attempt < kRowAttempts; ++attempt) {
    if (attempt > 0) instrument.pauser().Pause(kSettle);
    char buffer[kReplySize];
    if (instrument.ReadTableRow(table, row, buffer) == kNoReply) return {RowAnswer::kNoAnswer, -1};
    x.code = instrument.LastReplyCode();
    if (x.code == kRowCode) {
      text.assign(buffer, strnlen(buffer, kReplySize));
      return x;
    }
    if (x.code >= 0 && (x.code & kRefusedBit)) return {RowAnswer::kRefused, x.code};
  }
  x.answer = RowAnswer::kForeign;
  return x;
}

RowExchange WriteRow(Instrument& instrument, int table, int row, const std::string& text) {
  RowExchange x;
  for (int attempt = 0; attempt < kRowAttempts; ++attempt) {
    if (attempt > 0) instrument.pauser().Pause(kSettle);
    if (!instrument.WriteTableRowText(table, row, text)) return {RowAnswer::kNoAnswer, -1};
    x.code = instrument.LastReplyCode();
    if (x.code == kRowCode) return x;
    if (x.code >= 0 && (x.code & kRefusedBit)) return {RowAnswer::kRefused, x.code};
  }
  x.answer = RowAnswer::kForeign;
  return x;
}

// Failure of a row exchange; line is the backup file's line of the row (0 for a backup).
int RowFailure(TransferFailure* failure, const RowExchange& x, int table, int row, int line) {
  std::string text;
  Kind kind = Kind::kRefused;
  switch (x.answer) {
    case RowAnswer::kNoAnswer:
      kind = Kind::kNoAnswer;
      text = PrintfText("no answer at table %d, row %d", table, row);
      break;
    case RowAnswer::kRefused:
      text = PrintfText("the instrument refused table %d, row %d (reply code 0x%02X)", table, row,
                        x.code);
      break;
    case RowAnswer::kForeign:
    case RowAnswer::kDone:
      text = PrintfText("no row answer at table %d, row %d (reply code 0x%02X)", table, row,
                        x.code & 0xFF);
      break;
  }
  if (line > 0) text += PrintfText(" (line %d)", line);
  Trace("table transfer: %s\n", text.c_str());
  return Fail(failure, kind, std::move(text), table, row, line);
}

// The transfers run in the application; leave the boot loader first. False when the
// program question goes unanswered: then nothing is transferred.
bool LeaveBootLoader(Instrument& instrument, TransferFailure* failure) {
  const std::optional<std::string> id = instrument.AskProgramId();
  if (!id) return Fail(failure, Kind::kNoAnswer, "no answer from device");
  if (ShowsBootLoader5(*id)) instrument.SwitchProgram();
  return true;
}

void EmptyBar(TransferView& view, int total) { view.ShowTableProgress(0, total > 0 ? total : 1); }

}  // namespace

std::string RestoreQuestion(const std::string& path) {
  return PrintfText("New tables \n%s\n will write into device", path.c_str());
}

std::string FailureStateText(const TransferFailure& failure) {
  return kFailedPrefix + failure.text;
}

int BackupTables(Instrument& instrument, const std::string& path, TransferView& view,
                 TransferFailure* failure) {
  AtomicFileWriter file;
  if (!file.Open(path)) return Fail(failure, Kind::kFile, file.error());
  auto line = [&file](const std::string& text) {
    return file.Write(text) && file.Write(kBackupLineEnd);
  };
  auto fileFailed = [&] { return Fail(failure, Kind::kFile, file.error()); };

  // A row goes into the backup only when a restore can write it back.
  auto take = [&](int table, int row, std::string& text) {
    const RowExchange x = ReadRow(instrument, table, row, text);
    if (x.answer != RowAnswer::kDone) return RowFailure(failure, x, table, row, 0);
    const RowTextProblem problem = CheckRowText(text);
    if (problem != RowTextProblem::kNone)
      return Fail(failure, Kind::kBadRow,
                  PrintfText("table %d, row %d from the instrument %s", table, row,
                             RowTextProblemText(problem)),
                  table, row);
    return line(text) ? 1 : fileFailed();
  };

  if (!line(TableHeaderLine(kDirectoryTable))) return fileFailed();
  int counts[kBackupTableCount] = {};
  int total = 0;
  std::string text;
  for (int i = 0; i < kBackupTableCount; ++i) {
    if (!take(kDirectoryTable, i, text)) return 0;
    counts[i] = RowCountOf(text);
    total += counts[i];
  }

  int done = counts[0];
  for (int t = 1; t < kBackupTableCount; ++t) {
    if (!line(TableHeaderLine(t))) {
      EmptyBar(view, total);
      return fileFailed();
    }
    for (int r = 0; r < counts[t]; ++r) {
      if (!take(t, r, text)) {
        EmptyBar(view, total);
        return 0;
      }
      ++done;
      view.ShowTableProgress(done, total);
      if (view.StopRequested()) {
        EmptyBar(view, total);
        return Fail(failure, Kind::kCancelled, "cancelled");
      }
    }
  }
  const bool complete = line(ClosingLine(kBackupTableCount)) && file.Commit();
  EmptyBar(view, total);
  return complete ? 1 : fileFailed();
}

int RestoreTables(Instrument& instrument, const std::string& path, TransferView& view,
                  TransferFailure* failure) {
  BackupPlan plan;
  if (!LoadBackupPlan(path, plan, failure)) return 0;

  // The file's directory goes in first: its row counts tell the instrument how many rows
  // each table has before they are written.
  for (const BackupRow& row : plan.directory) {
    const RowExchange x = WriteRow(instrument, row.table, row.row, row.text);
    if (x.answer != RowAnswer::kDone) return RowFailure(failure, x, row.table, row.row, row.line);
  }

  int done = plan.directoryRows;
  for (const BackupRow& row : plan.rows) {
    const RowExchange x = WriteRow(instrument, row.table, row.row, row.text);
    if (x.answer != RowAnswer::kDone) {
      EmptyBar(view, plan.total);
      return RowFailure(failure, x, row.table, row.row, row.line);
    }
    ++done;
    view.ShowTableProgress(done, plan.total);
  }
  EmptyBar(view, plan.total);
  return 1;
}

int UploadTables(Instrument& instrument, TransferView& view, const std::string& path,
                 TransferFailure* failure) {
  TransferFailure local;
  TransferFailure* f = failure ? failure : &local;
  int result = 0;
  {
    DeviceLockHold hold(instrument, instrument.messages());
    if (!hold) return Fail(failure, Kind::kLock, kNoAnswerText);
    view.SetStateText(kReadingText);
    view.SetWaitCursor(true);
    if (LeaveBootLoader(instrument, f)) result = BackupTables(instrument, path, view, f);
  }
  view.SetStateText(result ? std::string(kDoneText) : FailureStateText(*f));
  view.SetWaitCursor(false);
  return result;
}

int DownloadTables(Instrument& instrument, TransferView& view, const std::string& path,
                   TransferFailure* failure) {
  if (!view.Confirm(kConfirmTitle, RestoreQuestion(path)))
    return Fail(failure, Kind::kCancelled, "cancelled");
  TransferFailure local;
  TransferFailure* f = failure ? failure : &local;
  int result = 0;
  {
    DeviceLockHold hold(instrument, instrument.messages());
    if (!hold) return Fail(failure, Kind::kLock, kNoAnswerText);
    view.SetWaitCursor(true);
    view.SetStateText(kWritingText);
    if (LeaveBootLoader(instrument, f)) result = RestoreTables(instrument, path, view, f);
    view.SetStateText(result ? std::string(kDoneText) : FailureStateText(*f));
  }
  view.SetWaitCursor(false);
  return result;
}

}  // namespace vantrel
