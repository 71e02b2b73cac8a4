#pragma once
// The History tab's table: its columns, the items of a result's row, numbers that sort as
// numbers and show with the decimal point, and the look of a withdrawn row. Used by the
// page's parts only.

#include <QDateTime>
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStyledItemDelegate>
#include <string>

#include "history/history_entry.h"

class QStandardItem;

namespace vantrel::history_table {

// Table columns: the time, the list's texts with the verdict beside the mode, the values,
// then the history's own.
enum Column { kTime, kPlace, kProduct, kMode, kVerdictColumn, kFirstValue };

// The number of a value shown as text in the precision of its column: what it sorts by.
constexpr int kNumberRole = Qt::UserRole + 1;

// A read-only item showing text.
QStandardItem* Item(const QString& text);
// format: the printf format of the value's column in the result's mode ("87.0", as the
// measurement page writes it), or null.
QStandardItem* ValueItem(const history::CellValue& v, const char* format);

inline bool IsWithdrawn(const history::HistoryEntry& e) { return e.withdrawn(); }
// What a withdrawn row's tooltip says: when, by whom.
QString WithdrawnNote(const history::HistoryEntry& e);
// A withdrawn row is struck through (and greyed), so it reads as withdrawn without colour.
void ShowAsWithdrawn(const QList<QStandardItem*>& row, const QString& note);

// A result's time as the history writes it ("yyyy-MM-dd HH:mm:ss").
QDateTime TimeOf(const std::string& iso);

// Numbers sort as numbers, also where they are shown in their column's precision.
class ResultSorting : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// Numbers are shown with the decimal point in every language, as the instrument and the
// measuring page show them; dates follow the window's language.
class PointNumbers : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QString displayText(const QVariant& value, const QLocale& locale) const override;
};

}  // namespace vantrel::history_table
