#include "ui/transfer_adapter.h"

namespace vantrel {

// TODO(transfer): UploadTables(instrument, view, kTableBackupFile) once it exists.
void RunUploadTables(Instrument&, TransferView&) {}

// TODO(transfer): DownloadTables(instrument, view, path) once it exists.
void RunDownloadTables(Instrument&, TransferView&, const std::string&) {}

}  // namespace vantrel
