// Reading every worksheet of an .xls file with FreeXL.

#include <freexl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sheet/xls_workbook.h"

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
  throw SpreadSheetError("Cannot read the workbook file " + path + ": " + cause);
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
std::string NumberText(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15G", v);
  return buf;
}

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

}  // namespace

WorkbookContent ReadWorkbook(const std::string& path) {
  WorkbookContent content;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return content;  // no file: the caller starts a new workbook
    FailRead(path, std::strerror(errno));
  }
  content.exists = true;
  if (!S_ISREG(st.st_mode)) FailRead(path, "it is not a regular file");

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
        }
      }
    }
  }
  return content;
}

}  // namespace vantrel
