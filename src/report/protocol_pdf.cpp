#include "report/protocol_pdf.h"

#include <sys/stat.h>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QHashSeed>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "base/atomic_file.h"
#include "report/protocol_seal.h"
#include "report/protocol_texts.h"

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

QString FieldRow(std::string_view caption, const std::string& value) {
  return QStringLiteral("<tr><td width=\"32%\">%1</td><td>%2</td></tr>")
      .arg(Html(std::string(caption)), Field(value));
}

QString VerdictCell(const ProtocolRow& row) {
  QString colour = "#000000";
  if (row.outcome == quality::Outcome::kFail) colour = "#b00000";
  if (row.outcome == quality::Outcome::kBorderline) colour = "#8a5a00";
  if (row.outcome == quality::Outcome::kPass) colour = "#006000";
  return QStringLiteral("<b><font color=\"%1\">%2</font></b>").arg(colour, Html(row.verdict));
}

QString ProtocolHtml(const Protocol& p) {
  const Language l = p.language;
  const auto t = [l](ProtocolText text) { return Html(std::string(TextOf(text, l))); };
  // A text with its one part, the part escaped and shown as a dash when empty.
  const auto with = [l](ProtocolText text, const std::string& part) {
    const std::string filled = Filled(text, l, {std::string("\x01")});
    QString out = Html(filled);
    return out.replace(QChar(1), Field(part));
  };
  QString h;
  h += "<html><body>";
  h += "<p><b><big>" + Field(p.organisationName) + "</big></b><br/>" +
       Field(p.organisationAddress) + "</p><hr/>";
  h += "<h2 align=\"center\">" + with(ProtocolText::kTitle, p.protocolNumber) + "</h2>";
  h += "<p align=\"center\">" + with(ProtocolText::kDate, p.date) + "</p>";

  h += "<h3>" + t(ProtocolText::kSampleHeading) +
       "</h3><table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">";
  h += FieldRow(TextOf(ProtocolText::kProduct, l), p.product);
  h += FieldRow(TextOf(ProtocolText::kSample, l), p.sampleId);
  h += FieldRow(TextOf(ProtocolText::kPlace, l), p.place);
  h += FieldRow(TextOf(ProtocolText::kMeasuredAt, l), p.sampledAt);
  h += FieldRow(TextOf(ProtocolText::kOperator, l), p.operatorName);
  h += FieldRow(TextOf(ProtocolText::kNote, l), p.note);
  h += "</table>";

  h += "<h3>" + t(ProtocolText::kInstrumentHeading) +
       "</h3><table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">";
  h += FieldRow(TextOf(ProtocolText::kIdentification, l), p.instrumentId);
  h += FieldRow(TextOf(ProtocolText::kSerialNumber, l), p.serialNumber);
  h += FieldRow(TextOf(ProtocolText::kProgramVersion, l), p.programVersion);
  h += "</table>";

  h += "<h3>" + t(ProtocolText::kResultsHeading) + "</h3>";
  h += "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"4\" "
       "style=\"border-collapse: collapse; border-color: #000000\">";
  // The verdict's column holds its longest word whole in either language.
  h += "<tr><th align=\"left\" width=\"30%\">" + t(ProtocolText::kQuantityColumn) +
       "</th><th width=\"7%\">" + t(ProtocolText::kUnitColumn) + "</th><th width=\"18%\">" +
       t(ProtocolText::kResultColumn) + "</th><th width=\"10%\">" + t(ProtocolText::kLimitColumn) +
       "</th><th width=\"13%\">" + t(ProtocolText::kStandardColumn) + "</th><th width=\"22%\">" +
       t(ProtocolText::kVerdictColumn) + "</th></tr>";
  for (const ProtocolRow& row : p.rows) {
    h += "<tr><td>" + Html(row.quantity) + "</td><td align=\"center\">" + Html(row.unit) +
         "</td><td align=\"center\">" + Html(row.result) + " (n = " + QString::number(row.n) + ")" +
         (row.remark.empty() ? QString() : "<br/><small>" + Html(row.remark) + "</small>") +
         "</td><td align=\"center\">" + Field(row.limit) + "</td><td align=\"center\">" +
         Field(row.standard) + "</td><td align=\"center\">" + VerdictCell(row) + "</td></tr>";
  }
  if (p.rows.empty()) h += "<tr><td colspan=\"6\">" + t(ProtocolText::kNoRows) + "</td></tr>";
  h += "</table>";

  if (!p.results.empty()) {
    std::string keys;
    for (const SealedResult& r : p.results) keys += (keys.empty() ? "" : ", ") + ShortKey(r.key);
    h += "<p><small>" + Html(Filled(ProtocolText::kResultKeys, l, {keys})) + "<br/>" +
         Html(Filled(ProtocolText::kResultsDigest, l, {ShortDigest(p.resultsDigest)})) +
         "</small></p>";
  }
  h += "<p>" + with(ProtocolText::kTemperature, p.temperature) + "<br/>";
  h += with(ProtocolText::kCorrection, p.correction) + "</p>";
  h += "<h3>" + t(ProtocolText::kConclusionHeading) + "</h3><p>" + Field(p.conclusion) + "</p>";

  h += "<br/><br/><table width=\"100%\" cellspacing=\"0\" cellpadding=\"6\">";
  h += "<tr><td width=\"50%\">" + t(ProtocolText::kAnalysedBy) +
       " ______________________<br/><small>" + Field(p.operatorName) + "</small></td><td>" +
       t(ProtocolText::kApprovedBy) + " ______________________<br/><small>" +
       t(ProtocolText::kNameAndSignature) + "</small></td></tr>";
  h += "</table></body></html>";
  return h;
}

// Qt dates the file when it writes it: the date becomes the protocol's own, written in the
// form and length Qt wrote ("D:20261219061222Z" or "D:20261219061222+03'00'"), so that no
// offset in the file moves. A form it does not know is left as it is.
void SetCreationDate(std::string& pdf, const std::string& madeAt) {
  constexpr std::string_view kKey = "/CreationDate (D:";
  const size_t at = pdf.find(kKey);
  if (at == std::string::npos || madeAt.size() != 20) return;
  const size_t from = at + kKey.size();
  const size_t end = pdf.find(')', from);
  if (end == std::string::npos) return;
  // "YYYYMMDDHHMMSS" of "YYYY-MM-DDTHH:MM:SSZ".
  const std::string digits = madeAt.substr(0, 4) + madeAt.substr(5, 2) + madeAt.substr(8, 2) +
                             madeAt.substr(11, 2) + madeAt.substr(14, 2) + madeAt.substr(17, 2);
  std::string date;
  if (end - from == 15 && pdf[end - 1] == 'Z') date = digits + "Z";
  if (end - from == 21 && (pdf[from + 14] == '+' || pdf[from + 14] == '-'))
    date = digits + "+00'00'";
  if (!date.empty()) pdf.replace(from, date.size(), date);
}

}  // namespace

Failure PaintProtocol(const Protocol& protocol, QPagedPaintDevice& device) {
  const int dpi = device.logicalDpiY();
  QTextDocument doc;
  doc.documentLayout()->setPaintDevice(&device);  // fonts measured at the page's resolution
  QFont font(QString::fromLatin1(kFontFamily), 10);
  doc.setDefaultFont(font);
  doc.setHtml(ProtocolHtml(protocol));
  // No ligatures: "fi" stays two letters, so the text can be searched and copied.
  QTextCursor all(&doc);
  all.select(QTextCursor::Document);
  QTextCharFormat plain;
  plain.setFontStyleStrategy(QFont::PreferNoShaping);
  all.mergeCharFormat(plain);

  const QRectF area = device.pageLayout().paintRectPixels(dpi);
  const qreal footer = dpi * 0.4;  // room for the page number
  const QSizeF page(area.width(), area.height() - footer);
  doc.setPageSize(page);
  const int pages = doc.pageCount();

  QPainter painter;
  auto unpainted = [] {
    return Failure::Of(Failure::Kind::kFile, "the protocol's pages could not be painted");
  };
  if (!painter.begin(&device)) return unpainted();
  QFont footerFont(QString::fromLatin1(kFontFamily), 8);
  footerFont.setStyleStrategy(QFont::PreferNoShaping);
  for (int i = 0; i < pages; ++i) {
    if (i > 0) device.newPage();
    painter.save();
    painter.translate(0, -i * page.height());
    doc.drawContents(&painter, QRectF(0, i * page.height(), page.width(), page.height()));
    painter.restore();
    painter.setFont(footerFont);
    const QString number = QString::fromStdString(
        Filled(ProtocolText::kFooter, protocol.language,
               {protocol.protocolNumber, std::to_string(i + 1), std::to_string(pages)}));
    painter.drawText(QRectF(0, area.height() - footer, area.width(), footer),
                     Qt::AlignRight | Qt::AlignBottom, number);
  }
  return painter.end() ? Failure{} : unpainted();
}

std::string RenderProtocolPdf(const Protocol& protocol) {
  std::string madeAt;
  // The PDF engine writes its fonts in the order of a hash table, which Qt seeds at random in
  // each process: with a fixed seed the same protocol is the same file in every process.
  struct FixedHashSeed {
    FixedHashSeed() { QHashSeed::setDeterministicGlobalSeed(); }
    ~FixedHashSeed() { QHashSeed::resetRandomGlobalSeed(); }
  } fixedSeed;
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(20, 15, 15, 15), QPageLayout::Millimeter));
    const std::string title =
        Filled(ProtocolText::kDocumentTitle, protocol.language, {protocol.protocolNumber});
    writer.setTitle(QString::fromStdString(title));
    writer.setCreator(QStringLiteral("Vantrel"));
    // The metadata packet is ours, so it holds the seal and no time but the protocol's.
    ProtocolSeal seal = SealOfProtocol(protocol);
    if (seal.madeAt.empty()) seal.madeAt = MadeAtNow();
    if (protocol.results.empty()) seal.results.clear(), seal.resultsDigest.clear();
    writer.setDocumentXmpMetadata(QByteArray::fromStdString(SealXmp(seal, title)));

    if (PaintProtocol(protocol, writer).failed()) return {};
    madeAt = seal.madeAt;
  }
  std::string pdf = buffer.data().toStdString();
  SetCreationDate(pdf, madeAt);
  return pdf;
}

Failure WritePdfFile(const std::string& pdf, const std::string& path) {
  // A new file or a regular one: never a device, a FIFO or a link (a command run as root must
  // not replace /dev/something with a PDF).
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return Failure::Of(
        Failure::Kind::kFile,
        path + (S_ISLNK(st.st_mode) ? " is a symbolic link" : " is not a regular file") +
            "; a protocol is written only as a new file or over a regular one");
  if (pdf.empty())
    return Failure::Of(Failure::Kind::kFile, path + ": the PDF could not be rendered");
  return ReplaceFileContents(path, pdf);
}

Failure WriteProtocolPdf(const Protocol& protocol, const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return WritePdfFile({}, path);
  return WritePdfFile(RenderProtocolPdf(protocol), path);
}

}  // namespace vantrel::report
