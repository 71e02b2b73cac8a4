#pragma once
// The settings page's way to the table backup and restore.
// TODO(transfer): the table transfer library is not in this tree yet. This declares the view
// it reports to, with the names it will have, and the two calls; when it lands this header
// only includes "transfer/table_transfer.h" and the calls go straight to it.

#include <string>

#include "device/instrument.h"

namespace vantrel {

class TransferView {
 public:
  virtual ~TransferView() = default;
  virtual void ShowTableProgress(int done, int total) = 0;
  virtual void SetStateText(const std::string& text) = 0;
  virtual void SetWaitCursor(bool on) = 0;
  virtual bool Confirm(const std::string& title, const std::string& text) = 0;
};

inline constexpr char kTableBackupFile[] = "backup_tbl.hex";

void RunUploadTables(Instrument& instrument, TransferView& view);
void RunDownloadTables(Instrument& instrument, TransferView& view, const std::string& path);

}  // namespace vantrel
