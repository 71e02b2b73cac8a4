#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/messages.h"
#include "base/text.h"
#include "base/utf8.h"
#include "journal/folder_lock.h"
#include "journal/journal_steps.h"
#include "journal/results_journal.h"
#include "journal/rewrite_plan.h"
#include "journal/row_text.h"
#include "sheet/c_spread_sheet.h"

namespace vantrel {

namespace {

using namespace journal_detail;

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A hash of a row's texts, for matching rows without comparing them text by text.
uint64_t RowHash(const ResultRow& row) {
  uint64_t h = 1469598103934665603ULL;
  for (const std::string& cell : row) {
    for (const char c : cell) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    h = (h ^ 0x100) * 1099511628211ULL;  // the end of a cell: "a" "bc" is not "ab" "c"
  }
  return h;
}

// Whether replacing the file's rows by the list loses none that the list does not mean to
// drop: every row of the file is a row of the list known to be in it, or one deleted from the
// list since. A file row the list never had (it did not load them all, or another program
// added it) stops the rewrite.
bool ListAccountsFor(const ResultsList& list, const std::vector<ResultRow>& fileRows) {
  struct Keyed {
    uint64_t hash;
    const ResultRow* row;
    bool operator<(const Keyed& o) const { return hash < o.hash; }
  };
  std::vector<Keyed> known;
  for (const ResultEntry& entry : list.rows())
    if (entry.inWorkbook) known.push_back({RowHash(entry.cells), &entry.cells});
  for (const ResultRow& row : list.deletedFromWorkbook()) known.push_back({RowHash(row), &row});
  if (fileRows.size() > known.size()) return false;
  std::vector<Keyed> file;
  file.reserve(fileRows.size());
  for (const ResultRow& row : fileRows) file.push_back({RowHash(row), &row});
  // Both sorted by their rows' hashes, the file's rows must be a sub-multiset of the known ones:
  // one merge walk over the hashes, and within a run of equal hashes each file row matched by
  // an equal known row not matched before (a day of 65,535 rows is checked in milliseconds).
  std::sort(known.begin(), known.end());
  std::sort(file.begin(), file.end());
  std::vector<bool> used(known.size(), false);
  size_t k = 0;
  for (const Keyed& f : file) {
    while (k < known.size() && known[k].hash < f.hash) ++k;
    bool matched = false;
    for (size_t j = k; j < known.size() && known[j].hash == f.hash; ++j) {
      if (!used[j] && *known[j].row == *f.row) {
        used[j] = matched = true;
        break;
      }
    }
    if (!matched) return false;
  }
  return true;
}

// Writes the text journal as a rewrite leaves it: the column names, then each row of the list,
// every cell (at most 255 characters, control characters as spaces) followed by three spaces.
// Made and written piece by piece: a day of rows is megabytes, made whole it costs a multiple.
bool WriteTextFile(AtomicFileWriter& writer, const ResultsList& list) {
  constexpr std::string_view kGap = "   ";
  constexpr size_t kMostBytes = 255;  // bytes >= characters: a cell up to this is not cut
  constexpr size_t kPiece = 128 * 1024;
  std::string piece;
  piece.reserve(kPiece + 32 * 1024);
  for (const char* name : kResultColumns) piece.append(name).append(kGap);
  piece += '\n';
  for (const ResultEntry& row : list.rows()) {
    for (const std::string& cell : row.cells) {
      const size_t from = piece.size();
      if (cell.size() <= kMostBytes)
        piece.append(cell);
      else
        piece.append(utf8::Prefix(cell, kMostBytes));
      std::replace_if(
          piece.begin() + static_cast<std::ptrdiff_t>(from), piece.end(),
          [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
      piece.append(kGap);
    }
    piece += '\n';
    if (piece.size() >= kPiece) {
      if (!writer.Write(piece)) return false;
      piece.clear();
    }
  }
  return writer.Write(piece);
}

constexpr const char* kNotAllInList =
    "it holds results the list does not have (they were not all loaded, or another program "
    "added some since)";

// Adds the time since the last mark to a phase of journal.times (nothing when it is not set).
class PhaseClock {
 public:
  explicit PhaseClock(RewriteTimes* times) : times_(times) {
    if (times_) last_ = std::chrono::steady_clock::now();
  }
  void Mark(RewriteTimes::Phase phase) {
    if (!times_) return;
    const auto now = std::chrono::steady_clock::now();
    times_->spent[phase] += now - last_;
    last_ = now;
  }

 private:
  RewriteTimes* times_;
  std::chrono::steady_clock::time_point last_;
};

// The workbook opened to be rewritten from the list, and when plain from the rows in memory,
// the rows of it to take out for that (journal_detail::RowsToTakeOut).
struct RewriteSheet {
  std::unique_ptr<CSpreadSheet> sheet;
  std::optional<std::vector<int32_t>> takeOut;
};

// The workbook as it is now, opened into out.sheet to be rewritten from the list, after the
// check of ListAccountsFor: kFile, its text saying why of "it", when it holds rows the list
// lacks or cannot be read (what cannot be read is not replaced: it may hold results nobody else
// has). Nothing readable at its name (missing, or a folder in the way) holds no rows: the sheet
// is a workbook of its own. The store keeps the workbook's other sheets (the backup copy, the
// operator's own).
Failure OpenForRewrite(const ResultsJournal& journal, RewriteSheet& out, PhaseClock& clock) {
  const std::string path = journal.PathOf(journal.workbookName);
  try {
    if (!IsRegularFile(path)) {
      out.sheet =
          std::make_unique<CSpreadSheet>(path, kResultsSheet, CSpreadSheet::FreshWorkbook{});
      clock.Mark(RewriteTimes::kOpen);
      return {};
    }
    out.sheet = std::make_unique<CSpreadSheet>(path, kResultsSheet, false);
    clock.Mark(RewriteTimes::kOpen);
    // Most often the store's rows are the list's with the deleted ones between: that is
    // seen walking both once. Anything else is checked row against row.
    out.takeOut = RowsToTakeOut(journal.list, *out.sheet);
    const bool accounted = out.takeOut || ListAccountsFor(journal.list, ListRowsOf(*out.sheet));
    clock.Mark(RewriteTimes::kCheck);
    if (accounted) return {};
    return Failure::Of(Failure::Kind::kFile, kNotAllInList);
  } catch (const std::exception& e) {
    return Failure::Of(Failure::Kind::kFile,
                       "it cannot be read (" + TrimmedMessage(e.what()) + ")");
  }
}

// Tells the operator that a file was not rewritten, and returns that as the failure (of the
// cause's kind).
Failure NotRewritten(MessageSink& messages, const std::string& what, const std::string& name,
                     const Failure& cause) {
  Failure failure =
      Failure::Of(cause.kind, "The " + what + " <" + name + "> was not rewritten: " + cause.text +
                                  ". It holds what it held before.");
  messages.ShowMessage(kErrorTitle, failure.text);
  return failure;
}

// Replaces the text journal by the list's rows (kFile with the system's words for why).
Failure ReplaceTextFile(const ResultsJournal& journal) {
  AtomicFileWriter writer;
  if (writer.Open(journal.PathOf(journal.textFileName)) && WriteTextFile(writer, journal.list) &&
      writer.Commit())
    return {};
  return Failure::Of(Failure::Kind::kFile, ErrnoText(writer.errorNumber()));
}

// RewriteTextFile under the folder's lock, given the workbook's check of OpenForRewrite.
Failure RewriteTextFileLocked(const ResultsJournal& journal, MessageSink& messages,
                              Failure workbookCheck, PhaseClock& clock) {
  if (workbookCheck.failed()) {
    workbookCheck.text = "the workbook <" + journal.workbookName + "> " +
                         workbookCheck.text.substr(3);  // "it holds ..." of the workbook
    return NotRewritten(messages, "journal", journal.textFileName, workbookCheck);
  }
  const Failure written = ReplaceTextFile(journal);
  clock.Mark(RewriteTimes::kTextFile);
  if (written.failed()) return NotRewritten(messages, "journal", journal.textFileName, written);
  return {};
}

// The text journal rewritten from the list on a thread of its own while the workbook is
// composed and written (each file is replaced on its own, as one after the other would be).
// Finish() waits for it and tells the operator when it was not rewritten; it comes before
// anything of the workbook is told and before the list changes, so that the operator hears of
// both files in the same order as always and the thread reads a list nobody changes.
class TextFileRewrite {
 public:
  TextFileRewrite(const ResultsJournal& journal, MessageSink& messages)
      : journal_(journal), messages_(messages) {
    try {
      job_ = std::async(std::launch::async, [this] { return Timed(); });
    } catch (const std::system_error&) {
      result_ = Timed();  // no thread to be had: written here and now
      waited_ = true;
    }
  }
  ~TextFileRewrite() {
    if (job_.valid()) job_.wait();
  }
  TextFileRewrite(const TextFileRewrite&) = delete;
  TextFileRewrite& operator=(const TextFileRewrite&) = delete;

  const Failure& Finish() {
    if (told_) return result_;
    told_ = true;
    if (!waited_) {
      try {
        result_ = job_.get();
      } catch (const std::exception& e) {
        result_ = Failure::Of(Failure::Kind::kFile, TrimmedMessage(e.what()));
      }
    }
    if (journal_.times) journal_.times->spent[RewriteTimes::kTextFile] += spent_;
    if (result_.failed())
      result_ = NotRewritten(messages_, "journal", journal_.textFileName, result_);
    return result_;
  }

 private:
  Failure Timed() {
    const auto start = std::chrono::steady_clock::now();
    Failure written = ReplaceTextFile(journal_);
    spent_ = std::chrono::steady_clock::now() - start;
    return written;
  }

  const ResultsJournal& journal_;
  MessageSink& messages_;
  std::future<Failure> job_;
  Failure result_;
  std::chrono::nanoseconds spent_{};
  bool waited_ = false;
  bool told_ = false;
};

// RewriteWorkbook under the folder's lock, into the sheet OpenForRewrite gave.
// text: the text journal's rewrite going on beside it, finished before anything is told and
// before the list changes.
Failure RewriteWorkbookLocked(ResultsJournal& journal, MessageSink& messages, RewriteSheet& open,
                              PhaseClock& clock, TextFileRewrite* text = nullptr) {
  CSpreadSheet& sheet = *open.sheet;
  const std::string path = journal.PathOf(journal.workbookName);
  auto finishText = [text] {
    if (text) static_cast<void>(text->Finish());
  };
  auto fail = [&](const std::string& why) {
    finishText();
    return NotRewritten(messages, "workbook", journal.workbookName,
                        Failure::Of(Failure::Kind::kFile, why));
  };
  std::string bytes;
  try {
    sheet.BeginBatch();
    bool stored = true;
    if (open.takeOut) {
      // The rows the list no longer has go; every other row stays as the store holds it.
      stored = sheet.RemoveRows(*open.takeOut);
    } else {
      sheet.ClearSheet();
      sheet.BeginBatch();
      stored = sheet.StoreHeaders(ColumnNames(), false);
      for (const ResultEntry& row : journal.list.rows()) {
        if (!stored) break;
        stored =
            sheet.StoreRow(std::vector<std::string>(row.cells.begin(), row.cells.end()), 0, false);
      }
    }
    clock.Mark(RewriteTimes::kStore);
    if (!stored || !sheet.ComposeWorkbook(bytes)) {
      const std::string why = TrimmedMessage(sheet.LastErrorText());
      return fail(why.empty() ? "a row could not be stored" : why);
    }
    clock.Mark(RewriteTimes::kCompose);
  } catch (const std::exception& e) {
    return fail(TrimmedMessage(e.what()));
  }

  // Written whole beside it first, then put in its place; a workbook held open elsewhere is
  // asked for once.
  for (int attempt = 0;; ++attempt) {
    AtomicFileWriter writer;
    if (writer.Open(path) && writer.Write(bytes) && writer.Commit()) break;
    if (attempt == 1 || writer.failedStep() != AtomicFileWriter::Step::kReplace)
      return fail(ErrnoText(writer.errorNumber()));
    finishText();
    messages.ShowMessage(kApplicationTitle,
                         "File <" + journal.workbookName + "> in use, close it ...");
  }
  sheet.WorkbookWritten(bytes);
  clock.Mark(RewriteTimes::kWrite);
  finishText();
  journal.list.MarkAllInWorkbook();
  return {};
}

// After the list changed by one row: both files rewritten from it under the folder's lock.
// listOnly: what the operator is told when the lock cannot be had (the files stay as they were).
// Returns the first failure, with the text shown.
Failure RewriteBothFiles(ResultsJournal& journal, MessageSink& messages,
                         const std::string& listOnly) {
  JournalLock lock;
  if (const Failure locked = LockFolder(journal, lock); locked.failed()) {
    Failure failure = Failure::Of(
        locked.kind, listOnly + locked.text + ". The files hold what they held before.");
    messages.ShowMessage(kErrorTitle, failure.text);
    return failure;
  }
  // The workbook is read once, for both files. What was not rewritten has been shown; the list
  // keeps its change either way.
  PhaseClock clock(journal.times);
  RewriteSheet sheet;
  const Failure check = OpenForRewrite(journal, sheet, clock);
  if (check.failed()) {
    Failure text = RewriteTextFileLocked(journal, messages, check, clock);
    static_cast<void>(NotRewritten(messages, "workbook", journal.workbookName, check));
    return text;
  }
  TextFileRewrite text(journal, messages);
  Failure workbook = RewriteWorkbookLocked(journal, messages, sheet, clock, &text);
  Failure textFailure = text.Finish();
  return textFailure.failed() ? std::move(textFailure) : std::move(workbook);
}

}  // namespace

namespace {

// A read-only journal refuses a change of the list: told through messages and returned (kBusy).
RowChange RefusedChange(MessageSink& messages, const std::string& what, const std::string& why) {
  RowChange change;
  change.failure = Failure::Of(Failure::Kind::kBusy, what + why + ".");
  messages.ShowMessage(kErrorTitle, change.failure.text);
  return change;
}

}  // namespace

RowChange DeleteResult(ResultsJournal& journal, MessageSink& messages) {
  if (!journal.list.selection()) return {};
  if (!journal.readOnly.empty())
    return RefusedChange(messages, "The result is not deleted: ", journal.readOnly);
  journal.list.DeleteSelected();
  return {true, RewriteBothFiles(journal, messages, "The result is deleted from the list only: ")};
}

RowChange RestoreResult(ResultsJournal& journal, size_t index, const ResultRow& cells,
                        MessageSink& messages) {
  if (!journal.readOnly.empty())
    return RefusedChange(messages, "The result is not put back: ", journal.readOnly);
  // Not in the workbook now: the rewrite is what puts it there.
  journal.list.AppendRow(static_cast<int>(std::min(index, journal.list.size())) + 1, cells, false);
  journal.list.Select(std::min(index, journal.list.size() - 1));
  return {true, RewriteBothFiles(journal, messages, "The result is put back into the list only: ")};
}

Failure RewriteTextFile(const ResultsJournal& journal, MessageSink& messages) {
  JournalLock lock;
  if (const Failure locked = LockFolder(journal, lock); locked.failed())
    return NotRewritten(messages, "journal", journal.textFileName, locked);
  PhaseClock clock(journal.times);
  RewriteSheet sheet;
  const Failure check = OpenForRewrite(journal, sheet, clock);
  return RewriteTextFileLocked(journal, messages, check, clock);
}

Failure RewriteWorkbook(ResultsJournal& journal, MessageSink& messages) {
  JournalLock lock;
  if (const Failure locked = LockFolder(journal, lock); locked.failed())
    return NotRewritten(messages, "workbook", journal.workbookName, locked);
  PhaseClock clock(journal.times);
  RewriteSheet sheet;
  if (const Failure check = OpenForRewrite(journal, sheet, clock); check.failed())
    return NotRewritten(messages, "workbook", journal.workbookName, check);
  return RewriteWorkbookLocked(journal, messages, sheet, clock);
}

}  // namespace vantrel
