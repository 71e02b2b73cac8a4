#include "ui/transfer_texts.h"

#include <QCoreApplication>
#include <QStringList>

namespace vantrel {

namespace {

QString TransferText(const char* text) {
  return QCoreApplication::translate("vantrel::TransferTexts", text);
}

QString RowText(const std::optional<std::string>& text) {
  if (!text) return TransferText(QT_TRANSLATE_NOOP("vantrel::TransferTexts", "(none)"));
  if (text->empty()) return TransferText(QT_TRANSLATE_NOOP("vantrel::TransferTexts", "(empty)"));
  return QString::fromStdString(*text);
}

QString CountText(const RowCountDifference& c) {
  return TransferText(QT_TRANSLATE_NOOP("vantrel::TransferTexts", "table %1: %2 -> %3 rows"))
      .arg(c.table)
      .arg(c.before)
      .arg(c.after);
}

}  // namespace

QString ShownDifferenceSummary(const TableDifferences& d) {
  if (d.Same()) return TransferText(QT_TRANSLATE_NOOP("vantrel::TransferTexts", "No row differs."));
  QStringList tables;
  for (int t : d.tables) tables << QString::number(t);
  const QString list = tables.join(QStringLiteral(", "));
  QString text;
  if (d.rows.size() == 1)
    text =
        TransferText(QT_TRANSLATE_NOOP("vantrel::TransferTexts", "1 row differs in 1 table (%1)"))
            .arg(list);
  else if (d.tables.size() == 1)
    text =
        TransferText(QT_TRANSLATE_NOOP("vantrel::TransferTexts", "%1 rows differ in 1 table (%2)"))
            .arg(d.rows.size())
            .arg(list);
  else
    text = TransferText(
               QT_TRANSLATE_NOOP("vantrel::TransferTexts", "%1 rows differ in %2 tables (%3)"))
               .arg(d.rows.size())
               .arg(d.tables.size())
               .arg(list);
  for (const RowCountDifference& c : d.counts) text += QStringLiteral("; ") + CountText(c);
  return text + QLatin1Char('.');
}

QString ShownDifferenceLines(const TableDifferences& d) {
  QString out;
  for (const RowDifference& r : d.rows)
    out += TransferText(QT_TRANSLATE_NOOP("vantrel::TransferTexts", "table %1, row %2: %3 -> %4"))
               .arg(r.table)
               .arg(r.row)
               .arg(RowText(r.before), RowText(r.after)) +
           QLatin1Char('\n');
  for (const RowCountDifference& c : d.counts) out += CountText(c) + QLatin1Char('\n');
  return out;
}
}  // namespace vantrel
