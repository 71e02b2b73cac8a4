// Reading every worksheet of an .xls file with FreeXL, in the process that calls it: the
// workbook reader helper runs this, isolated from the program (xls_reader.cpp).

#include "sheet/xls_parse.h"

#include <freexl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/printf_text.h"
#include "sheet/gsf_support.h"

namespace vantrel {
namespace {

struct FreeXlCause {
  int code;
  const char* text;
};

constexpr FreeXlCause kCauses[] = {
    {FREEXL_FILE_NOT_FOUND, "it cannot be opened for reading"},
    {FREEXL_INSUFFICIENT_MEMORY, "there is not enough memory to read it"},
    {FREEXL_INVALID_CFBF_HEADER, "it is not an Excel 97-2003 workbook (no compound-file header)"},
    {FREEXL_CFBF_READ_ERROR, "it is damaged (read error in the compound file)"},
    {FREEXL_CFBF_SEEK_ERROR, "it is damaged or truncated (seek error in the compound file)"},
    {FREEXL_CFBF_INVALID_SIGNATURE, "it is not an Excel 97-2003 workbook (bad signature)"},
    {FREEXL_CFBF_INVALID_SECTOR_SIZE, "it is damaged (bad sector size)"},
    {FREEXL_CFBF_EMPTY_FAT_CHAIN, "it is damaged (empty allocation chain)"},
    {FREEXL_CFBF_ILLEGAL_FAT_ENTRY, "it is damaged (bad allocation table entry)"},
    {FREEXL_BIFF_INVALID_BOF, "its workbook stream is damaged (bad BOF record)"},
    {FREEXL_BIFF_INVALID_SST, "its shared string table is damaged or too large"},
    {FREEXL_BIFF_ILLEGAL_SST_INDEX, "a cell refers to a missing shared string"},
    {FREEXL_BIFF_WORKBOOK_NOT_FOUND, "it holds no Excel workbook stream"},
    {FREEXL_BIFF_ILLEGAL_SHEET_INDEX, "a worksheet cannot be found"},
    {FREEXL_INVALID_CHARACTER, "a text holds a character that cannot be converted"},
    {FREEXL_UNSUPPORTED_CHARSET, "its character set is not supported"},
    {FREEXL_ILLEGAL_CELL_ROW_COL, "a cell lies outside its sheet's dimensions"},
    {FREEXL_ILLEGAL_RK_VALUE, "a number cell is damaged"},
    {FREEXL_INVALID_MINI_STREAM, "it is damaged (bad mini-stream)"},
    {FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY, "it is damaged (bad mini-stream allocation entry)"},
    {FREEXL_CRAFTED_FILE, "it is severely damaged"},
};

[[noreturn]] void FailRead(const std::string& path, const std::string& cause) {
  throw sheet::UnreadableWorkbook(path, cause);
}

[[noreturn]] void FailFreeXl(const std::string& path, int code) {
  for (const FreeXlCause& c : kCauses) {
    if (c.code == code) FailRead(path, c.text);
  }
  FailRead(path, "the reader reports error " + std::to_string(code));
}

// Closes the FreeXL handle at the end of the scope.
struct Handle {
  const void* h = nullptr;
  ~Handle() {
    if (h) freexl_close(h);
  }
};

// A number as General format shows it: integers without a point, others to 15 digits.
std::string NumberText(double v) { return PrintfText("%.15G", v); }

std::string CellText(const FreeXL_CellValue& v) {
  switch (v.type) {
    case FREEXL_CELL_INT:
      return std::to_string(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
      return NumberText(v.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
      return v.value.text_value ? std::string(v.value.text_value) : std::string();
    default:
      return std::string();
  }
}

// Boolean and error cells: FreeXL gives them as integers, a spreadsheet shows TRUE or #DIV/0!.
struct BoolErrCell {
  size_t row;
  size_t column;
  const char* text;
};

const char* BoolErrText(uint8_t value, bool isError) {
  if (!isError) return value ? "TRUE" : "FALSE";
  static constexpr struct {
    uint8_t code;
    const char* text;
  } kErrors[] = {{0x00, "#NULL!"}, {0x07, "#DIV/0!"}, {0x0F, "#VALUE!"}, {0x17, "#REF!"},
                 {0x1D, "#NAME?"}, {0x24, "#NUM!"},   {0x2A, "#N/A"}};
  for (const auto& e : kErrors) {
    if (e.code == value) return e.text;
  }
  return "#N/A";
}

// The workbook stream of the file, empty when it cannot be had.
std::string WorkbookStream(const std::string& path) {
  sheet::EnsureGsf();
  GError* error = nullptr;
  sheet::GObjectRef<GsfInput> input(gsf_input_stdio_new(path.c_str(), &error));
  if (error) g_error_free(error), error = nullptr;
  if (!input.p) return {};
  sheet::GObjectRef<GsfInfile> ole(gsf_infile_msole_new(input.p, &error));
  if (error) g_error_free(error);
  if (!ole.p) return {};
  GsfInput* child = gsf_infile_child_by_name(ole.p, "Workbook");
  if (!child) child = gsf_infile_child_by_name(ole.p, "Book");  // Excel 5/95
  sheet::GObjectRef<GsfInput> stream(child);
  if (!stream.p) return {};
  std::string bytes(static_cast<size_t>(std::max<gsf_off_t>(gsf_input_size(stream.p), 0)), '\0');
  if (!bytes.empty() &&
      !gsf_input_read(stream.p, bytes.size(), reinterpret_cast<guint8*>(bytes.data()))) {
    return {};
  }
  return bytes;
}

// The BOOLERR cells of every worksheet, in the reader's sheet order; empty when the sheets
// cannot be matched up with the reader's.
std::vector<std::vector<BoolErrCell>> ScanBoolErrCells(const std::string& path, size_t sheets) {
  const std::string s = WorkbookStream(path);
  auto u16 = [&s](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(s[at]) |
                               static_cast<unsigned char>(s[at + 1]) << 8);
  };
  std::vector<size_t> worksheets, all;
  size_t pos = 0;
  while (pos + 4 <= s.size()) {
    const size_t id = u16(pos), len = u16(pos + 2);
    if (pos + 4 + len > s.size() || id == 0x000A) break;
    if (id == 0x0085 && len >= 6) {
      const size_t at = u16(pos + 4) | u16(pos + 6) << 16;
      all.push_back(at);
      if (s[pos + 9] == 0) worksheets.push_back(at);
    }
    pos += 4 + len;
  }
  const std::vector<size_t>& order = worksheets.size() == sheets ? worksheets : all;
  if (order.size() != sheets) return {};
  std::vector<std::vector<BoolErrCell>> out(sheets);
  for (size_t k = 0; k < sheets; ++k) {
    int depth = 0;  // charts embedded in a sheet bring their own BOF/EOF
    for (pos = order[k]; pos + 4 <= s.size();) {
      const size_t id = u16(pos), len = u16(pos + 2);
      if (pos + 4 + len > s.size()) break;
      if (id == 0x0809) ++depth;
      if (id == 0x000A && --depth <= 0) break;
      if (id == 0x0205 && len >= 8 && depth == 1) {
        out[k].push_back({u16(pos + 4), u16(pos + 6),
                          BoolErrText(static_cast<uint8_t>(s[pos + 10]), s[pos + 11] != 0)});
      }
      pos += 4 + len;
    }
  }
  return out;
}

}  // namespace

namespace sheet {

WorkbookContent ParseWorkbook(const std::string& path) {
  WorkbookContent content;
  content.exists = CheckWorkbookFile(path);
  if (!content.exists) return content;

  Handle handle;
  const int rc = freexl_open(path.c_str(), &handle.h);
  if (rc != FREEXL_OK) FailFreeXl(path, rc);
  // FreeXL may reject a file without an error code and leave the handle empty.
  if (!handle.h) FailRead(path, "it is not a workbook the reader accepts");

  unsigned int info = 0;
  if (freexl_get_info(handle.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
      info == FREEXL_BIFF_OBFUSCATED) {
    FailRead(path, "it is password protected");
  }
  unsigned int sheetCount = 0;
  int r = freexl_get_info(handle.h, FREEXL_BIFF_SHEET_COUNT, &sheetCount);
  if (r != FREEXL_OK) FailFreeXl(path, r);

  // A stream without a single sheet is no workbook (Excel writes at least one).
  if (sheetCount == 0) FailRead(path, "it holds no worksheet");

  bool integers = false;  // only integer cells may be booleans or errors in disguise
  content.sheets.resize(sheetCount);
  for (unsigned int s = 0; s < sheetCount; ++s) {
    SheetCells& sheet = content.sheets[s];
    const char* name = nullptr;
    r = freexl_get_worksheet_name(handle.h, static_cast<unsigned short>(s), &name);
    if (r != FREEXL_OK) FailFreeXl(path, r);
    sheet.name = name ? name : "";
    r = freexl_select_active_worksheet(handle.h, static_cast<unsigned short>(s));
    if (r != FREEXL_OK) FailFreeXl(path, r);
    unsigned int rows = 0;
    unsigned short columns = 0;
    r = freexl_worksheet_dimensions(handle.h, &rows, &columns);
    if (r != FREEXL_OK) FailFreeXl(path, r);
    if (rows == 0 || columns == 0) continue;
    // Damage can make the reader see far more than a BIFF8 sheet holds (a 6 KB file read as
    // 983,296 rows): refused before the cells are made.
    if (rows > kXlsMaxRows || columns > kXlsMaxColumns) {
      FailRead(path, "it is damaged (sheet \"" + sheet.name + "\" would hold " +
                         std::to_string(rows) + " rows and " + std::to_string(columns) +
                         " columns; a workbook holds at most 65536 and 256)");
    }
    sheet.columns = columns;
    sheet.cells.resize(static_cast<size_t>(rows) * columns);
    std::string* cell = sheet.cells.data();
    for (unsigned int row = 0; row < rows; ++row) {
      for (unsigned short col = 0; col < columns; ++col, ++cell) {
        FreeXL_CellValue v;
        r = freexl_get_cell_value(handle.h, row, col, &v);
        if (r != FREEXL_OK) FailFreeXl(path, r);
        if (v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT) {
          if (v.value.text_value) cell->assign(v.value.text_value);
        } else if (v.type != FREEXL_CELL_NULL) {
          *cell = CellText(v);
          integers = integers || v.type == FREEXL_CELL_INT;
        }
      }
    }
  }
  if (integers) {
    const auto boolErr = ScanBoolErrCells(path, content.sheets.size());
    for (size_t k = 0; k < boolErr.size(); ++k) {
      SheetCells& sheet = content.sheets[k];
      for (const BoolErrCell& c : boolErr[k]) {
        if (c.row < sheet.RowCount() && c.column < sheet.columns) {
          sheet.cells[c.row * sheet.columns + c.column] = c.text;
        }
      }
    }
  }
  return content;
}

}  // namespace sheet
}  // namespace vantrel
