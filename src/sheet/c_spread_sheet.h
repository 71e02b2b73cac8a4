#pragma once
// One worksheet of an .xls workbook held in memory as text rows: a header row of column names,
// then data rows. Construction reads the sheet; WriteSheet replaces the sheet in the file by
// the rows in memory and keeps the other sheets of the workbook as they were.
//
// Typical use (the results journal):
//   CSpreadSheet sheet("Octane 03-02-24.xls", "Octane_sheet", true);
//   sheet.BeginBatch();
//   sheet.StoreHeaders(columnNames, false);   // fails (duplicate) on an existing sheet: fine
//   sheet.StoreRow(values, 0, false);         // append
//   if (!sheet.WriteSheet()) sheet.LastErrorText();
//
// Failures of an operation are a false result and LastErrorText(). A workbook file that cannot
// be read, created or replaced throws SpreadSheetError from the constructor or WriteSheet; the
// file is then left exactly as it was. A file that exists but cannot be read is never replaced.
// Outside batch mode StoreHeaders and StoreRow write at once, and may throw as WriteSheet does.
//
// A backup copy that cannot be written at construction is skipped (the copy is wanted no more,
// LastErrorText() says why); the store carries on with the sheet as read.
//
// The store does not read back what it wrote itself: a store that ends with its rows as the
// file holds them (read, or written, and not changed since) leaves them to the next store of
// the same file and sheet in the process, together with the file's identity (device, inode,
// size, modification time, a check of sampled content). That store takes them up instead of
// reading the file while the file at the path still has that identity; a file changed, replaced
// or removed by anyone else is read again. Only rows whose read-back is certain to be the same
// are left (texts without control characters or the row separator, no empty trailing rows or
// columns); any other store reads the file.
//
// Limits: 65,536 rows (header included), 256 columns, 255 characters (code points) a value;
// texts are UTF-8. Not thread-safe: one store at a time, on one thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/spread_sheet_error.h"
#include "sheet/workbook_identity.h"
#include "sheet/xls_workbook.h"

namespace vantrel {

class CSpreadSheet {
 public:
  // Opens the sheet of the workbook `file` (a name ending in ".xls", any letter case). A file
  // that does not exist or has no such sheet gives an empty store (the sheet is created by the
  // first write). With `backup` set, a sheet found with content is also copied, once per
  // workbook, to the sheet "CSpreadSheetBackup" of the same file.
  CSpreadSheet(const std::string& file, const std::string& sheet, bool backup);
  // A store for a workbook made anew, whatever is at `file` now: nothing is read, no backup.
  struct FreshWorkbook {};
  CSpreadSheet(const std::string& file, const std::string& sheet, FreshWorkbook);
  ~CSpreadSheet();
  CSpreadSheet(const CSpreadSheet&) = delete;
  CSpreadSheet& operator=(const CSpreadSheet&) = delete;

  // Adding rows no longer writes the file until the next successful WriteSheet.
  void BeginBatch();
  // Sets the header row (new sheet or `replace`), or appends the names to the existing header;
  // appending a name the header already has fails with "Duplicate header row field:...".
  bool StoreHeaders(const std::vector<std::string>& names, bool replace);
  // Row 0 appends; row <= RowCount() inserts before (or with `replace`, replaces) that row;
  // a row beyond the end is reached with filler rows of single spaces. Row 1 is the header.
  bool StoreRow(const std::vector<std::string>& values, int32_t row = 0, bool replace = false);
  // Row 0 reads the current row (the header after opening) and moves on; another row number
  // reads that row and continues after it. False at the end (no message) or past it (message).
  bool FetchRow(std::vector<std::string>& values, int32_t row = 0);
  // Whether row `row` (1 is the header) holds exactly these values, as FetchRow would give
  // them; false past the end. Compared where the row is held, without splitting it.
  bool RowIs(int32_t row, std::span<const std::string> values) const;
  // Takes out the data rows given (ascending row numbers, 2 .. RowCount()); the rows after
  // them move up. Outside batch mode the file is written at once, as StoreRow does. False, with
  // nothing changed, for a number out of range or order. Composing again takes over the cells
  // (and the encoded blocks before the first row taken out) of the rows left.
  bool RemoveRows(std::span<const int32_t> rowNumbers);
  // Writes the rows in memory as the sheet and ends batch mode. False with LastErrorText()
  // when the content cannot be written (a limit, a sheet to be created that exists already);
  // SpreadSheetError when the file cannot be replaced.
  bool WriteSheet();

  // Empties this store's sheet, header row included: the next StoreHeaders starts it anew and
  // the next write replaces the sheet; the workbook's other sheets stay as they are.
  void ClearSheet();
  // The bytes of the workbook file as WriteSheet would write it, without touching the file or
  // the store; false with LastErrorText() when the content cannot be written. For a caller that
  // puts the file in place itself.
  bool ComposeWorkbook(std::string& bytes);
  // The caller has put `bytes` (of ComposeWorkbook) in place of the file: the store now holds
  // what the file holds, as after a successful WriteSheet.
  void WorkbookWritten(std::string_view bytes);

  // How many times stores of this process have read a workbook file, and forgetting every
  // workbook left by a store (the next store of any file reads it).
  static uint64_t FileReads();
  static void ForgetWorkbooks();
  // What a store leaves for the next one (opaque outside the store).
  struct Remembered;

  int32_t RowCount() const { return totalRows; }  // header row included
  int16_t ColumnCount() const { return totalColumns; }
  std::string LastErrorText() const { return lastError; }

 private:
  // A sheet of the workbook as this store last read or wrote it.
  struct WorkbookSheet {
    SheetCells content;  // for sheets other than this store's own
    bool live = false;   // its content is the rows in memory
  };

  bool OpenSheet();
  // Takes up the rows a store left for this file and sheet when the file is still `identity`.
  bool Recall(const sheet::FileIdentity& identity);
  // Leaves the rows for the next store, when they are the file's.
  void Remember() noexcept;
  // After the file was replaced by `bytes`: the store's sheets are the file's.
  void AfterWrite(std::string_view bytes);
  // The Workbook stream of the sheets with this store's rows; false with lastError.
  bool ComposeStream(std::string& stream);
  WorkbookSheet* FindSheet(const std::string& name);
  std::string EncodeRow(const std::vector<std::string>& values) const;
  std::string FillerRow() const;
  bool CheckValues(const std::vector<std::string>& values);
  // Splits row text `index` (0-based) as FetchRow does, into views of the text.
  void SplitRow(size_t index, std::vector<std::string_view>& values) const;

  bool sheetExisted = false;
  bool backupWanted = false;
  bool batchMode = false;
  int32_t currentRow = 1;
  int32_t totalRows = 0;
  int16_t totalColumns = 0;
  std::string workValue;
  std::string sheetName;
  std::string fileName;
  std::string lastError;
  std::vector<std::string> workRow;
  std::vector<std::string> fieldNames;
  std::vector<std::string> rows;  // row 1 first, each as quoted values joined by the separator
  // The workbook's sheets in file order (the "database"): read by the constructor, updated by
  // each successful write, written back whole by WriteSheet.
  std::vector<WorkbookSheet> database;
  // The file the sheets above are of, when they are exactly what reading it gives: known while
  // nothing changed since it was read or written (dirty false) and every text reads back the
  // same (the two canonical flags: this store's sheet, the others).
  std::optional<sheet::FileIdentity> identity;
  // The cells of the last composed workbook, and how many leading rows of this store's sheet
  // are unchanged since: the next compose collects only the rows after them.
  WorkbookComposer composer;
  size_t composedRows = 0;
  // After ClearSheet, while rows are only appended: the rows of the last compose, and for each
  // row stored since, the one of them it is the same as (the composer keeps that row's cells).
  // A row stored again as it was (the rewrite after a delete) then costs no collecting.
  void MatchAppended(size_t index);
  bool matching = false;
  size_t matchCursor = 0;
  std::vector<std::string> previousRows;
  std::vector<size_t> sameAs;
  bool dirty = false;
  bool ownCanonical = true;
  bool othersCanonical = true;
};

}  // namespace vantrel
