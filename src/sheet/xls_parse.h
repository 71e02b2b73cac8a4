#pragma once
// Inside the spreadsheet store: reading a workbook with FreeXL in the calling process, and the
// answer the workbook reader helper (vantrel-xls-reader) sends back over its standard output.
// FreeXL can crash, over-read or ask for gigabytes on damaged files, so the program itself
// reads through the helper (ReadWorkbook); only the helper and the fuzz target parse here.

#include <cstdio>
#include <string>
#include <string_view>

#include "sheet/xls_workbook.h"

namespace vantrel::sheet {

// A file that exists but cannot be read; what() is the whole message naming the file.
class UnreadableWorkbook : public SpreadSheetError {
 public:
  UnreadableWorkbook(const std::string& path, std::string why);
  std::string cause;  // the text after "Cannot read the workbook file <path>: "
};

// false: there is no file at the path. Throws UnreadableWorkbook for what is plainly no
// workbook (not a regular file, empty, no compound-file signature).
bool CheckWorkbookFile(const std::string& path);

// CheckWorkbookFile, then every worksheet through FreeXL: ReadWorkbook's result, in-process.
WorkbookContent ParseWorkbook(const std::string& path);

// The helper's answer: "VXL1", a kind byte, its body, "END."; numbers are 32-bit little-endian,
// texts a length and their bytes.
//   'N' no file.  'E' cause.  'W' sheet count; per sheet: name, columns, rows, rows x columns
//   cells row by row.
bool WriteAnswer(std::FILE* out, const WorkbookContent& content);
bool WriteFailureAnswer(std::FILE* out, std::string_view cause);

struct ReaderAnswer {
  bool readable = false;  // false: `cause` says why not
  std::string cause;
  WorkbookContent content;
};

// false for anything but one complete answer (cut short, extra bytes, impossible sizes).
bool DecodeAnswer(std::string_view bytes, ReaderAnswer& answer);

}  // namespace vantrel::sheet
