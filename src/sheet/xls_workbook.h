#pragma once
// Excel 97-2003 (BIFF8) workbooks of text cells: reading every sheet (FreeXL) and writing a whole
// workbook (our own BIFF8 writer inside libgsf's OLE2 compound file), replaced atomically.
//
// Limits of a written sheet: 65,536 rows, 256 columns, and a cell length given per sheet in
// characters (Unicode code points; the file stores UTF-16 units, a character above U+FFFF takes
// two). Going past a limit is an error before anything is written.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "sheet/spread_sheet_error.h"

namespace vantrel {

inline constexpr size_t kXlsMaxRows = 65536;
inline constexpr size_t kXlsMaxColumns = 256;
// The store's own columns are text of at most 255 characters.
inline constexpr size_t kXlsMaxCellChars = 255;
// Longest cell the writer accepts at all (cells of other sheets kept as they were read): at
// most two records of the string table, which every reader, FreeXL included, reads back.
inline constexpr size_t kXlsMaxKeptCellChars = 2048;
inline constexpr size_t kXlsMaxSheetNameChars = 31;

// One sheet as read: a rectangle of texts, row-major, `columns` texts a row.
struct SheetCells {
  std::string name;
  size_t columns = 0;
  std::vector<std::string> cells;

  size_t RowCount() const { return columns == 0 ? 0 : cells.size() / columns; }
  const std::string& Cell(size_t row, size_t column) const { return cells[row * columns + column]; }
  bool Empty() const;  // no cell holds any text
};

struct WorkbookContent {
  bool exists = false;  // false: there is no file at the path (not an error)
  std::vector<SheetCells> sheets;
};

// Reads every worksheet. Text cells come as text; numbers, dates, times and booleans as the text
// a spreadsheet shows for them; empty cells as empty texts. A path with no file gives
// exists == false. A file that exists but cannot be read (damaged, not an .xls, password
// protected, beyond a reader limit) throws SpreadSheetError naming the file and the cause.
WorkbookContent ReadWorkbook(const std::string& path);

// One sheet to write. `getRow(r, cells)` fills `cells` (cleared by the writer) with the texts
// of row r; the views must stay valid until the write returns. Empty texts are empty cells.
struct SheetSource {
  std::string_view name;
  size_t rowCount = 0;
  size_t maxCellChars = kXlsMaxCellChars;
  std::function<void(size_t row, std::vector<std::string_view>& cells)> getRow;
  // For a WorkbookComposer: how many leading rows are the same as in its last build of this
  // sheet (the sheet at the same place, of the same name). BuildWorkbookStream ignores it.
  size_t unchangedRows = 0;
  // For a WorkbookComposer, instead of unchangedRows: for each row, the row of its last build of
  // this sheet that it is the same as, or kNewRow. Rows taken over keep their cells; only the
  // others are collected. BuildWorkbookStream ignores it.
  static constexpr size_t kNewRow = SIZE_MAX;
  const std::vector<size_t>* sameAs = nullptr;
};

// A source over a sheet as read; it keeps the cells up to kXlsMaxKeptCellChars.
SheetSource SourceOf(const SheetCells& sheet);

// The BIFF8 Workbook stream of the sheets, in order (the first is the active one), in
// `stream`. A failure with a clear message when a limit is passed, a text is not valid UTF-8,
// or a sheet name is not one Excel accepts; `stream` is then unspecified.
Failure BuildWorkbookStream(std::span<const SheetSource> sheets, std::string& stream);

// BuildWorkbookStream for a writer that writes the same workbook again and again with rows
// appended (the daily workbook): it keeps the cells it collected and the string table, and when
// the next sheets are the same ones with their earlier rows unchanged (SheetSource::
// unchangedRows), it collects only the new rows. Any other change collects everything again,
// and so does a build after one that failed. The stream reads as BuildWorkbookStream's does;
// its string table may list the texts in another order.
class WorkbookComposer {
 public:
  WorkbookComposer();
  ~WorkbookComposer();
  WorkbookComposer(WorkbookComposer&&) noexcept;
  WorkbookComposer& operator=(WorkbookComposer&&) noexcept;
  Failure Build(std::span<const SheetSource> sheets, std::string& stream);
  void Forget();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The stream inside an OLE2 compound file as a "Workbook" stream: the bytes of an .xls file.
std::string WrapInCompoundFile(std::string_view workbookStream);

// The same bytes, kept where the compound-file writer made them (no copy): bytes() views them
// while the object lives. Throws SpreadSheetError as WrapInCompoundFile.
class CompoundFile {
 public:
  explicit CompoundFile(std::string_view workbookStream);
  ~CompoundFile();
  CompoundFile(const CompoundFile&) = delete;
  CompoundFile& operator=(const CompoundFile&) = delete;
  std::string_view bytes() const { return bytes_; }

 private:
  void* sink_ = nullptr;  // the writer's memory output (a GsfOutput)
  std::string_view bytes_;
};

// Replaces the file at path with the bytes: a temporary file in the same folder, written,
// flushed to disk and renamed over the old one, so a failure at any point leaves the old file
// as it was. Throws SpreadSheetError naming the file and the cause.
void ReplaceFileAtomically(const std::string& path, std::string_view bytes);

// BuildWorkbookStream + WrapInCompoundFile + ReplaceFileAtomically; a content failure of the
// first throws SpreadSheetError with its text, as a file failure of the others does.
void WriteWorkbook(const std::string& path, std::span<const SheetSource> sheets);

}  // namespace vantrel
