#include "ui/protocol_export.h"

#include <QCoreApplication>
#include <QDir>

#include "report/protocol_pdf.h"

namespace vantrel::ui {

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
      return {std::string(), out.error};
    }
    if (!out.sampleId.empty() && e.sampleId != out.sampleId) {
      out.error = QCoreApplication::translate(
          "vantrel::ui::Protocol", "The selected results belong to more than one sample.");
      return {std::string(), out.error};
    }
    out.sampleId = e.sampleId;
  }
  return out;
}

bool ExportProtocol(const std::vector<history::HistoryEntry>& results,
                    const quality::ProductCatalogue& catalogue,
                    const report::ProtocolHeader& header, const QString& path, QString* error) {
  if (results.empty()) {
    if (error)
      *error = QCoreApplication::translate("vantrel::ui::Protocol",
                                           "There is no result to put into a protocol.");
    return false;
  }
  const report::Protocol protocol = report::ProtocolOfResults(results, catalogue, header);
  const Failure written = report::WriteProtocolPdf(protocol, path.toStdString());
  if (!written.failed()) return true;
  if (error) *error = QString::fromStdString(written.text);
  return false;
}

QString SuggestedProtocolFile(const std::string& protocolNumber) {
  QString name = QString::fromStdString(protocolNumber);
  for (QChar& c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
        c == '>' || c == '|' || c.unicode() < 0x20)
      c = '_';
  return QStringLiteral("Protocol ") + name + QStringLiteral(".pdf");
}

QString InFolder(const QString& folder, const QString& name) {
  return QDir(folder.isEmpty() ? QDir::currentPath() : folder).absoluteFilePath(name);
}

QString DatedFileName(const QString& stem, const QString& suffix, const QDate& day) {
  return stem + QLatin1Char(' ') + day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('.') +
         suffix;
}

}  // namespace vantrel::ui
