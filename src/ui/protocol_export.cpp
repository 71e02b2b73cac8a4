/*
 * Turns a selection of history results into a one-product PDF and supplies the file names to save
 * it under. SampleOfSelection settles which sample is meant, and ExportProtocol checks the
 * results, renders the PDF in memory and writes it. Failures come back as translated texts or the
 * writer's own message, not as dialogs, so the caller decides how to show them.
 */
#include "ui/protocol_export.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include "base/login_name.h"
#include "report/kept_protocol.h"
#include "report/protocol_pdf.h"

namespace vantrel::ui {

// On success sampleId is set and error is empty; on failure it is the other way round.
SelectedSample SampleOfSelection(const std::vector<history::HistoryEntry>& selected) {
  SelectedSample out;
  if (selected.empty()) {
    out.error = QCoreApplication::translate("vantrel::ui::Protocol",
                                            "Select the results of one sample first.");
    return out;
  }
  for (const history::HistoryEntry& e : selected) {
    if (e.sampleId.empty()) {
      out.error = QCoreApplication::translate("vantrel::ui::Protocol",
                                              "A selected result has no sample id.");
      // A fresh result, so that an id taken from an earlier entry does not go out together with
      // the error.
      return {std::string(), out.error};
    }
    // The first entry sets the id and the later ones must match it: with A, A, B the third one
    // fails.
    if (!out.sampleId.empty() && e.sampleId != out.sampleId) {
      out.error = QCoreApplication::translate(
          "vantrel::ui::Protocol", "The selected results belong to more than one sample.");
      return {std::string(), out.error};
    }
    out.sampleId = e.sampleId;
  }
  return out;
}

// Both error and kept may be null. kept is filled only after the file is written, so a failed
// export leaves it untouched.
bool ExportProtocol(const std::vector<history::HistoryEntry>& results,
                    const quality::ProductCatalogue& catalogue,
                    const report::ProtocolHeader& header, const QString& path, QString* error,
                    history::KeptProtocol* kept) {
  if (results.empty()) {
    if (error)
      *error = QCoreApplication::translate("vantrel::ui::Protocol",
                                           "There is no result to put into a protocol.");
    return false;
  }
  // One sample is one product: a protocol of a mixed one would name one product over another's
  // values.
  if (const std::vector<std::string> kinds = report::KindsOfResults(results, catalogue);
      kinds.size() > 1) {
    QStringList shown;
    for (const std::string& k : kinds) shown << QString::fromStdString(k);
    if (error)
      *error = QCoreApplication::translate(
                   "vantrel::ui::Protocol",
                   "The sample holds results of more than one product: %1. A protocol covers "
                   "one product.")
                   .arg(shown.join(QStringLiteral(", ")));
    return false;
  }
  const report::Protocol protocol = report::ProtocolOfResults(results, catalogue, header);
  const std::string pdf = report::RenderProtocolPdf(protocol);
  const Failure written = report::WritePdfFile(pdf, path.toStdString());
  if (!written.failed()) {
    // The record is made from the very bytes that were written, together with the path and the
    // login name. Storing it is left to the caller.
    if (kept) *kept = report::KeptRecordOf(protocol, pdf, path.toStdString(), LoginName());
    return true;
  }
  if (error) *error = QString::fromStdString(written.text);
  return false;
}

QString SuggestedProtocolFile(const std::string& protocolNumber) {
  // Characters that file systems reserve, and control characters, become underscores: 12/3:A gives
  // "Protocol 12_3_A.pdf". Different numbers can therefore lead to the same suggestion.
  QString name = QString::fromStdString(protocolNumber);
  for (QChar& c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
        c == '>' || c == '|' || c.unicode() < 0x20)
      c = '_';
  return QStringLiteral("Protocol ") + name + QStringLiteral(".pdf");
}

QString InFolder(const QString& folder, const QString& name) {
  // An empty folder means the working directory. A name that is already absolute is returned as it
  // is, without the folder.
  return QDir(folder.isEmpty() ? QDir::currentPath() : folder).absoluteFilePath(name);
}

// The suffix comes without its dot. With the year first and zero-padded parts, names of one stem
// sort by day.
QString DatedFileName(const QString& stem, const QString& suffix, const QDate& day) {
  return stem + QLatin1Char(' ') + day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('.') +
         suffix;
}

}  // namespace vantrel::ui
