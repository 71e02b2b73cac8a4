/*
 * Builds the items of the history table and defines how its numbers sort and show. ValueItem
 * stores a number beside its formatted text or as the display value itself; NumberOf finds it in
 * either place for ResultSorting.
 */
#include "ui/history_table_items.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QStandardItem>

#include "base/printf_text.h"
#include "ui/core_texts.h"
#include "ui/widget_helpers.h"

namespace vantrel::history_table {

QStandardItem* Item(const QString& text) {
  auto* item = new QStandardItem(text);
  item->setEditable(false);
  return item;
}

// With a format, 87.04 under "%.1f" shows as "87.0" and still sorts as 87.04. Without one the
// double itself is the display value, which PointNumbers then formats. A cell without a number
// shows its text.
QStandardItem* ValueItem(const history::CellValue& v, const char* format) {
  auto* item = new QStandardItem;
  item->setEditable(false);
  if (v.number && format) {
    item->setText(Q(PrintfText(format, *v.number)).trimmed());
    item->setData(*v.number, kNumberRole);
  } else if (v.number) {
    item->setData(*v.number, Qt::DisplayRole);
  } else {
    item->setText(ShownValue(v.text));
  }
  return item;
}

// Leaves out an empty name or reason, so the note has no dangling "by" or colon.
QString WithdrawnNote(const history::HistoryEntry& e) {
  QString note =
      QCoreApplication::translate("vantrel::HistoryPage", "Withdrawn %1").arg(Q(e.withdrawnAt));
  if (!e.withdrawnBy.empty())
    note += QCoreApplication::translate("vantrel::HistoryPage", " by %1").arg(Q(e.withdrawnBy));
  if (!e.withdrawnWhy.empty()) note += QStringLiteral(": ") + Q(e.withdrawnWhy);
  return note;
}

void ShowAsWithdrawn(const QList<QStandardItem*>& row, const QString& note) {
  for (QStandardItem* item : row) {
    QFont font = item->font();
    font.setStrikeOut(true);
    item->setFont(font);
    item->setData(QColor(Qt::gray), Qt::ForegroundRole);
    item->setToolTip(note);
  }
}

// Text in another form gives an invalid QDateTime, which ShowChart skips.
QDateTime TimeOf(const std::string& iso) {
  return QDateTime::fromString(Q(iso), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {

QVariant NumberOf(const QModelIndex& index) {
  if (QVariant n = index.data(kNumberRole); n.isValid()) return n;
  const QVariant shown = index.data(Qt::DisplayRole);
  return shown.typeId() == QMetaType::Double ? shown : QVariant();
}

}  // namespace

bool ResultSorting::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const QVariant a = NumberOf(left), b = NumberOf(right);
  // As text "100.0" would come before "87.0". If either side has no number, as with times and
  // names, the base class compares.
  if (a.isValid() && b.isValid()) return a.toDouble() < b.toDouble();
  return QSortFilterProxyModel::lessThan(left, right);
}

QString PointNumbers::displayText(const QVariant& value, const QLocale& locale) const {
  const bool number = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
  return QStyledItemDelegate::displayText(value, number ? QLocale::c() : locale);
}

}  // namespace vantrel::history_table
