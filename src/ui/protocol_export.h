#pragma once
// "Protocol...": the PDF protocol of analysis of the selected results' sample, saved where
// the operator chooses.

#include <QDate>
#include <QString>
#include <string>
#include <vector>

#include "history/history_entry.h"
#include "history/history_store.h"
#include "quality/product_catalogue.h"
#include "report/history_protocol.h"

class QWidget;

namespace vantrel::ui {

// The sample of the selected results: their common sample id, or an error text for the
// operator when they have none or several.
struct SelectedSample {
  std::string sampleId;
  QString error;
};
SelectedSample SampleOfSelection(const std::vector<history::HistoryEntry>& selected);

// Writes the protocol of these results (one sample, oldest first) to path; false with error
// set when it could not be written. kept, when given, gets the record the history keeps of the
// protocol made (made by the login name).
bool ExportProtocol(const std::vector<history::HistoryEntry>& results,
                    const quality::ProductCatalogue& catalogue,
                    const report::ProtocolHeader& header, const QString& path, QString* error,
                    history::KeptProtocol* kept = nullptr);

// The suggested file name: "Protocol <number>.pdf", characters a file name cannot hold
// replaced by "_".
QString SuggestedProtocolFile(const std::string& protocolNumber);

// Where a save dialog starts: name in folder (empty: the working directory), as an absolute
// path.
QString InFolder(const QString& folder, const QString& name);
// "<stem> <yyyy-MM-dd>.<suffix>", the day's name of an export.
QString DatedFileName(const QString& stem, const QString& suffix, const QDate& day);

}  // namespace vantrel::ui
