#pragma once
// The history as a spreadsheet workbook (.xlsx) that Calc and Excel can sum and chart: the
// values as numbers, the times as dates, the names and ids (a serial "04173") as texts. The
// file is replaced only when written whole.

#include <memory>
#include <string>

#include "base/failure.h"
#include "history/history_entry.h"

namespace vantrel::history {

class XlsxExport {
 public:
  // Results a sheet holds at most (its rows but the header).
  static constexpr size_t kMaxResults = 1048575;

  // The workbook to be written at path (a temporary file beside it until Finish).
  explicit XlsxExport(const std::string& path);
  ~XlsxExport();
  XlsxExport(const XlsxExport&) = delete;
  XlsxExport& operator=(const XlsxExport&) = delete;

  // One result and its verdict as a row. Once anything failed (the sheet is full, the file
  // cannot be written), nothing more is added and every call returns that first failure.
  Failure Add(const HistoryEntry& entry, const std::string& verdict);
  // Writes the workbook and puts it in place; the old file stays when anything failed.
  Failure Finish();

 private:
  struct Book;
  // Keeps the first failure (kFile) and returns it.
  Failure Fail(std::string text);

  std::string path_;
  std::unique_ptr<Book> book_;
  size_t rows_ = 0;
  Failure failure_;
};

}  // namespace vantrel::history
