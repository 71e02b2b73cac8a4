/*
 * Puts the differences between two sets of tables into words: a one-sentence summary with bare
 * table numbers, and a detailed list with table names and decoded rows. For the list, each row's
 * hex text goes through ShownRowValues(), which picks a layout by table number, and the result is
 * set in brackets behind the hex. Rows too short for their layout yield no values, so they appear
 * as hex alone. The functions share no state; they depend only on their arguments and the
 * installed translator.
 */
#include "ui/transfer_texts.h"

#include <QCoreApplication>
#include <QStringList>
#include <optional>
#include <vector>

#include "base/hex.h"
#include "base/utf8.h"
#include "journal/stored_results.h"
#include "measure/readout.h"
#include "tables/catalogue.h"

namespace vantrel {

namespace {

// The text arrives in a variable, which the translation tools cannot read, so callers mark their
// literals with QT_TRANSLATE_NOOP. The context there must match this one or the lookup fails and
// English is shown.
QString TransferText(const char* text) {
  return QCoreApplication::translate("vantrel::TransferTexts", text);
}

// A missing text and an empty one are told apart, and the missing case must be tested first
// because the later lines dereference it.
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

// The catalogue's name of a table (the instrument's own, never translated).
QString TableName(int table) {
  // Numbers outside the catalogue, negative ones included, get an empty name, and NamedTable()
  // then shows the number alone.
  return table >= 0 && table < static_cast<int>(kTableCatalogue.size())
             ? QString::fromUtf8(kTableCatalogue[static_cast<size_t>(table)].name)
             : QString();
}

// Six significant digits hide the noise of widening: 0.1 held as a single is about 0.100000001 as
// a double, but shows as "0.1".
QString Single(float value) { return QString::number(static_cast<double>(value), 'g', 6); }

// The bytes a row text starts with, as far as it is whole hex pairs (at most `wanted`).
std::vector<uint8_t> LeadingBytes(const std::string& text, size_t wanted) {
  // The buffer starts at full size and is cut to what was decoded, so callers detect a short row
  // by size(): "0C05" with 2 wanted gives 12 and 5.
  std::vector<uint8_t> bytes(wanted, 0);
  bytes.resize(DecodeHexPrefix(text, bytes));
  return bytes;
}

// A row with what it holds in brackets beside it.
QString RowWithValues(int table, const std::optional<std::string>& text) {
  QString shown = RowText(text);
  if (text) {
    if (const QString values = ShownRowValues(table, *text); !values.isEmpty())
      shown += QStringLiteral(" [") + values + QLatin1Char(']');
  }
  return shown;
}

QString NamedTable(int table) {
  const QString name = TableName(table);
  return name.isEmpty() ? QString::number(table) : QStringLiteral("%1 \"%2\"").arg(table).arg(name);
}

}  // namespace

// Three whole sentences instead of assembled pieces, so each can be translated with its own
// plural. Three rows in table 20 give "3 rows differ in 1 table (20)."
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
  // Both row texts go in through one arg() call, so a "%4" inside the first is not mistaken for
  // the place of the second.
  for (const RowDifference& r : d.rows)
    out += TransferText(QT_TRANSLATE_NOOP("vantrel::TransferTexts", "table %1, row %2: %3 -> %4"))
               .arg(NamedTable(r.table))
               .arg(r.row)
               .arg(RowWithValues(r.table, r.before), RowWithValues(r.table, r.after)) +
           QLatin1Char('\n');
  for (const RowCountDifference& c : d.counts)
    out += TransferText(QT_TRANSLATE_NOOP("vantrel::TransferTexts", "table %1: %2 -> %3 rows"))
               .arg(NamedTable(c.table))
               .arg(c.before)
               .arg(c.after) +
           QLatin1Char('\n');
  return out;
}

// Each known layout checks the decoded length before reading values. The directory row "0C05"
// gives "12 rows of 5 values".
QString ShownRowValues(int table, const std::string& rowText) {
  switch (table) {
    case kDirectoryTable: {
      const std::vector<uint8_t> b = LeadingBytes(rowText, 2);
      if (b.size() < 2) return {};
      return TransferText(QT_TRANSLATE_NOOP("vantrel::TransferTexts", "%1 rows of %2 values"))
          .arg(b[0])
          .arg(b[1]);
    }
    case kManufacturerTable: {
      // At least one byte of the name itself must be present. Control characters are replaced so
      // that the name cannot break the one-line-per-row list.
      if (LeadingBytes(rowText, kManufacturerNameOffset + 1).size() <= kManufacturerNameOffset)
        return {};
      return QStringLiteral("\"%1\"").arg(
          QString::fromStdString(utf8::ReplaceControls(ManufacturerNameOfRow(rowText))));
    }
    case kCorrectionTable: {
      // Three singles of four bytes each, at offsets 0, 4 and 8.
      const std::vector<uint8_t> b = LeadingBytes(rowText, kCorrectionRowBytes);
      if (b.size() < kCorrectionRowBytes) return {};
      return QStringLiteral("%1, %2, %3")
          .arg(Single(ReadSingle(b, 0)), Single(ReadSingle(b, 4)), Single(ReadSingle(b, 8)));
    }
    case kEnableTable: {
      const std::vector<uint8_t> b = LeadingBytes(rowText, 1);
      if (b.empty()) return {};
      if (b[0] == 1) return TransferText(QT_TRANSLATE_NOOP("vantrel::TransferTexts", "enabled"));
      if (b[0] == 0) return TransferText(QT_TRANSLATE_NOOP("vantrel::TransferTexts", "disabled"));
      // Any other flag value is shown as its number, so an unexpected byte stays visible.
      return QString::number(b[0]);
    }
    case kStoredResultsTable: {
      // The bytes serve only to check the length; the record is decoded from the row text itself.
      if (LeadingBytes(rowText, kStoredResultRowBytes).size() < kStoredResultRowBytes) return {};
      const MeasurementRecord r = DecodeStoredRow(rowText);
      return TransferText(QT_TRANSLATE_NOOP("vantrel::TransferTexts",
                                            "No. %1, %2, mode %3, T %4, par1 %5, par2 %6"))
          .arg(r.Num)
          .arg(QString::fromStdString(StoredTimeText(r.date)).trimmed())
          .arg(r.mode)
          .arg(Single(r.temp1), Single(r.par1), Single(r.par2));
    }
    default:
      return {};
  }
}

}  // namespace vantrel
