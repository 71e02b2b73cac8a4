// The sheet store's writing: the workbook composed from the rows in memory and the other
// sheets as read, the file replaced, and what the store knows of the file afterwards.

#include <string_view>

#include "base/printf_text.h"
#include "sheet/c_spread_sheet.h"
#include "sheet/c_spread_sheet_rows.h"

namespace vantrel {
namespace {

using sheet::kErrNoHeader;

constexpr const char* kErrSheetExists = "Sheet \"%s\" already exists in %s\n";

}  // namespace

void CSpreadSheet::ClearSheet() {
  dirty = true;
  ownCanonical = true;  // an empty sheet reads back as one
  // The rows of the last compose stay at hand for rows stored again as they were.
  matching = composedRows > 0 && composedRows <= rows.size();
  if (matching) {
    rows.resize(composedRows);
    previousRows = std::move(rows);
  } else {
    previousRows.clear();
  }
  matchCursor = 0;
  sameAs.clear();
  composedRows = 0;
  rows.clear();
  fieldNames.clear();
  totalRows = 0;
  totalColumns = 0;
  currentRow = 1;
  sheetExisted = false;
}

bool CSpreadSheet::ComposeWorkbook(std::string& bytes) {
  std::string stream;
  if (!ComposeStream(stream)) return false;
  bytes = WrapInCompoundFile(stream);
  return true;
}

bool CSpreadSheet::ComposeStream(std::string& stream) {
  WorkbookSheet* target = FindSheet(sheetName);
  // Creating a sheet the workbook already holds with content fails, as a spreadsheet driver
  // refuses to create an existing table; an empty sheet of that name is simply filled.
  if (!sheetExisted && target && !target->live && !target->content.Empty()) {
    lastError = PrintfText(kErrSheetExists, sheetName.c_str(), fileName.c_str());
    return false;
  }
  if (fieldNames.empty()) {
    lastError = kErrNoHeader;
    return false;
  }
  // Row 0 is the header; data rows split as FetchRow splits them, without moving the
  // current row.
  const bool reusing = matching && sameAs.size() == rows.size();
  auto ownRows = [this](std::string_view name) {
    SheetSource source;
    source.name = name;
    source.rowCount = rows.size();
    // Values longer than a store column can only come from the file; they are kept.
    source.maxCellChars = kXlsMaxKeptCellChars;
    source.unchangedRows = composedRows;
    source.getRow = [this](size_t r, std::vector<std::string_view>& cells) {
      if (r == 0) {
        cells.assign(fieldNames.begin(), fieldNames.end());
      } else {
        SplitRow(r, cells);
      }
    };
    return source;
  };
  std::vector<SheetSource> sources;
  sources.reserve(database.size() + 1);
  for (WorkbookSheet& s : database) {
    if (&s == target) {
      sources.push_back(ownRows(sheetName));
      if (reusing) sources.back().sameAs = &sameAs;
    } else if (s.live) {
      sources.push_back(ownRows(s.content.name));
    } else {
      sources.push_back(SourceOf(s.content));
      sources.back().unchangedRows = SIZE_MAX;  // changed only where the composer is reset
    }
  }
  if (!target) sources.push_back(ownRows(sheetName));

  // Whatever the build gives, the rows before the clear are done with.
  struct EndMatching {
    CSpreadSheet* self;
    ~EndMatching() {
      self->matching = false;
      self->previousRows.clear();
      self->sameAs.clear();
    }
  } endMatching{this};
  if (Failure f = composer.Build(sources, stream); f.failed()) {
    lastError = f.text + "\n";  // the content cannot be written: a failed statement, not a file
    return false;
  }
  composedRows = rows.size();
  return true;
}

bool CSpreadSheet::WriteSheet() {
  std::string stream;
  if (!ComposeStream(stream)) return false;
  const CompoundFile file(stream);
  stream = std::string();
  // A file that cannot be written throws, and the old file stays as it was; what the store
  // knew of it no longer counts.
  identity.reset();
  ReplaceFileAtomically(fileName, file.bytes());
  AfterWrite(file.bytes());
  return true;
}

void CSpreadSheet::WorkbookWritten(std::string_view bytes) { AfterWrite(bytes); }

void CSpreadSheet::AfterWrite(std::string_view bytes) {
  WorkbookSheet* target = FindSheet(sheetName);
  bool otherLive = false;
  for (const WorkbookSheet& s : database)
    if (s.live && &s != target) otherLive = true;

  if (!target) {
    database.push_back({});
    target = &database.back();
  }
  target->content.name = sheetName;
  if (!target->live) {
    if (!otherLive) {
      // The first write of this store's own sheet.
      target->live = true;
      target->content.cells = {};
      target->content.columns = 0;
    } else {
      // A second sheet written by this store (the backup copy): keep what was written.
      composer.Forget();  // a sheet's content changed beside the rows of this store
      SheetCells& copy = target->content;
      copy.columns = fieldNames.size();
      copy.cells.assign(rows.size() * copy.columns, std::string());
      std::vector<std::string_view> values;
      for (size_t r = 0; r < rows.size(); ++r) {
        values.clear();
        if (r == 0) {
          values.assign(fieldNames.begin(), fieldNames.end());
        } else {
          SplitRow(r, values);
        }
        for (size_t c = 0; c < values.size() && c < copy.columns; ++c) {
          copy.cells[r * copy.columns + c] = values[c];
        }
      }
    }
  }
  if (!sheetExisted) {
    totalColumns = static_cast<int16_t>(fieldNames.size());
    sheetExisted = true;
  }
  batchMode = false;
  dirty = false;
  identity = sheet::IdentifyWrittenFile(fileName, bytes);
}

}  // namespace vantrel
