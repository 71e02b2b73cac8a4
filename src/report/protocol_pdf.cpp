#include "report/protocol_pdf.h"

#include <sys/stat.h>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "base/atomic_file.h"

namespace vantrel::report {
namespace {

// DejaVu has Cyrillic and the signs the limits use (≥ ≤ –) and is on every Debian desktop.
constexpr char kFontFamily[] = "DejaVu Sans";
constexpr int kResolution = 300;  // dots per inch of the page layout

QString Html(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

// Empty fields print as a dash, so a reader sees they were not given.
QString Field(const std::string& text) {
  return text.empty() ? QStringLiteral("\u2014") : Html(text);
}

QString FieldRow(const char* caption, const std::string& value) {
  return QStringLiteral("<tr><td width=\"32%\">%1</td><td>%2</td></tr>")
      .arg(QString::fromUtf8(caption), Field(value));
}

QString VerdictCell(const ProtocolRow& row) {
  QString colour = "#000000";
  if (row.verdict == "fail") colour = "#b00000";
  if (row.verdict == "borderline") colour = "#8a5a00";
  if (row.verdict == "pass") colour = "#006000";
  return QStringLiteral("<b><font color=\"%1\">%2</font></b>").arg(colour, Html(row.verdict));
}

QString ProtocolHtml(const Protocol& p) {
  QString h;
  h += "<html><body>";
  h += "<p><b><big>" + Field(p.organisationName) + "</big></b><br/>" +
       Field(p.organisationAddress) + "</p><hr/>";
  h += "<h2 align=\"center\">Protocol of analysis No. " + Field(p.protocolNumber) + "</h2>";
  h += "<p align=\"center\">Date: " + Field(p.date) + "</p>";

  h += "<h3>Sample</h3><table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">";
  h += FieldRow("Product", p.product);
  h += FieldRow("Sample", p.sampleId);
  h += FieldRow("Place of sampling", p.place);
  h += FieldRow("Measured at", p.sampledAt);
  h += FieldRow("Operator", p.operatorName);
  h += FieldRow("Note", p.note);
  h += "</table>";

  h += "<h3>Instrument</h3><table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">";
  h += FieldRow("Identification", p.instrumentId);
  h += FieldRow("Serial number", p.serialNumber);
  h += FieldRow("Program version", p.programVersion);
  h += "</table>";

  h += "<h3>Results</h3>";
  h += "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"4\" "
       "style=\"border-collapse: collapse; border-color: #000000\">";
  h += "<tr><th align=\"left\" width=\"30%\">Quantity</th><th width=\"8%\">Unit</th>"
       "<th width=\"20%\">Result (mean, n)</th><th width=\"12%\">Limit</th>"
       "<th width=\"15%\">Standard</th><th width=\"15%\">Verdict</th></tr>";
  for (const ProtocolRow& row : p.rows) {
    h += "<tr><td>" + Html(row.quantity) + "</td><td align=\"center\">" + Html(row.unit) +
         "</td><td align=\"center\">" + Html(row.result) + " (n = " + QString::number(row.n) + ")" +
         (row.remark.empty() ? QString() : "<br/><small>" + Html(row.remark) + "</small>") +
         "</td><td align=\"center\">" + Field(row.limit) + "</td><td align=\"center\">" +
         Field(row.standard) + "</td><td align=\"center\">" + VerdictCell(row) + "</td></tr>";
  }
  if (p.rows.empty())
    h += "<tr><td colspan=\"6\">No quantity of a specification was measured.</td></tr>";
  h += "</table>";

  h += "<p>Sample temperature: " + Field(p.temperature) + "<br/>";
  h += "Correction of the instrument: " + Field(p.correction) + "</p>";
  h += "<h3>Conclusion</h3><p>" + Field(p.conclusion) + "</p>";

  h += "<br/><br/><table width=\"100%\" cellspacing=\"0\" cellpadding=\"6\">";
  h += "<tr><td width=\"50%\">Analysed by: ______________________<br/><small>" +
       Field(p.operatorName) +
       "</small></td><td>Approved by: ______________________<br/><small>(name, "
       "signature)</small></td></tr>";
  h += "</table></body></html>";
  return h;
}

}  // namespace

std::string RenderProtocolPdf(const Protocol& protocol) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(20, 15, 15, 15), QPageLayout::Millimeter));
    writer.setTitle(QString::fromStdString("Protocol of analysis " + protocol.protocolNumber));
    writer.setCreator(QStringLiteral("Vantrel"));

    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&writer);  // fonts measured at the page's resolution
    QFont font(QString::fromLatin1(kFontFamily), 10);
    doc.setDefaultFont(font);
    doc.setHtml(ProtocolHtml(protocol));
    // No ligatures: "fi" stays two letters, so the text can be searched and copied.
    QTextCursor all(&doc);
    all.select(QTextCursor::Document);
    QTextCharFormat plain;
    plain.setFontStyleStrategy(QFont::PreferNoShaping);
    all.mergeCharFormat(plain);

    const QRectF area = writer.pageLayout().paintRectPixels(kResolution);
    const qreal footer = kResolution * 0.4;  // room for the page number
    const QSizeF page(area.width(), area.height() - footer);
    doc.setPageSize(page);
    const int pages = doc.pageCount();

    QPainter painter;
    if (!painter.begin(&writer)) return {};
    QFont footerFont(QString::fromLatin1(kFontFamily), 8);
    footerFont.setStyleStrategy(QFont::PreferNoShaping);
    for (int i = 0; i < pages; ++i) {
      if (i > 0) writer.newPage();
      painter.save();
      painter.translate(0, -i * page.height());
      doc.drawContents(&painter, QRectF(0, i * page.height(), page.width(), page.height()));
      painter.restore();
      painter.setFont(footerFont);
      const QString number = QStringLiteral("Protocol No. %1 \u2014 page %2 of %3")
                                 .arg(QString::fromStdString(protocol.protocolNumber))
                                 .arg(i + 1)
                                 .arg(pages);
      painter.drawText(QRectF(0, area.height() - footer, area.width(), footer),
                       Qt::AlignRight | Qt::AlignBottom, number);
    }
    painter.end();
  }
  return buffer.data().toStdString();
}

Failure WriteProtocolPdf(const Protocol& protocol, const std::string& path) {
  // A new file or a regular one: never a device, a FIFO or a link (a command run as root must
  // not replace /dev/something with a PDF).
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return Failure::Of(
        Failure::Kind::kFile,
        path + (S_ISLNK(st.st_mode) ? " is a symbolic link" : " is not a regular file") +
            "; a protocol is written only as a new file or over a regular one");
  const std::string pdf = RenderProtocolPdf(protocol);
  if (pdf.empty())
    return Failure::Of(Failure::Kind::kFile, path + ": the PDF could not be rendered");
  return ReplaceFileContents(path, pdf);
}

}  // namespace vantrel::report
