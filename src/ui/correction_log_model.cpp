/*
 * Presents correction records as a read-only table for Qt views. SetRecords replaces the whole
 * list, and the views then ask rowCount, columnCount, data and headerData for what they draw. The
 * Column enum ties these together: data switches on it, and the header names are listed in its
 * order.
 */
#include "ui/correction_log_model.h"

#include <QCoreApplication>

namespace vantrel::ui {
namespace {

// Deltas as the correction edits step them: to a hundredth; a row not read first is empty.
QVariant Delta(const std::optional<double>& v) {
  // A missing delta stays distinct from a zero one: -0.126 gives "-0.13", 0 gives "0.00" and no
  // value gives an empty cell.
  return v ? QVariant(QString::number(*v, 'f', 2)) : QVariant(QString());
}

}  // namespace

// The swap has to stay between beginResetModel and endResetModel, so that attached views drop
// their indexes into the old rows.
void CorrectionLogModel::SetRecords(std::vector<history::CorrectionRecord> records) {
  beginResetModel();
  records_ = std::move(records);
  endResetModel();
}

int CorrectionLogModel::rowCount(const QModelIndex& parent) const {
  // A flat table has no child rows, so a valid parent gets 0.
  return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

int CorrectionLogModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant CorrectionLogModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const history::CorrectionRecord& c = records_[static_cast<size_t>(index.row())];
  // This range test relies on the four before and after columns standing side by side in the enum.
  if (role == Qt::TextAlignmentRole && index.column() >= kBeforeFirst &&
      index.column() <= kAfterSecond)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  switch (index.column()) {
    case kTime:
      return QString::fromStdString(c.time);
    case kInstrument:
      // The cell prefers the serial and falls back to the instrument id when it is empty; the tool
      // tip gives the id either way.
      return QString::fromStdString(role == Qt::ToolTipRole || c.serial.empty() ? c.instrumentId
                                                                                : c.serial);
    case kMode:
      return QString::fromStdString(c.modeName.empty() ? std::to_string(c.modeCode) : c.modeName);
    case kAction:
      return QString::fromStdString(c.action);
    case kBeforeFirst:
      return Delta(c.beforeFirst);
    case kBeforeSecond:
      return Delta(c.beforeSecond);
    case kAfterFirst:
      return Delta(c.afterFirst);
    case kAfterSecond:
      return Delta(c.afterSecond);
    case kOperator:
      return QString::fromStdString(c.operatorName);
    default:
      return {};
  }
}

QVariant CorrectionLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // Keep the order of the Column enum, since section indexes this array directly.
  static const char* const kNames[kColumnCount] = {
      QT_TRANSLATE_NOOP("vantrel::ui::CorrectionLogModel", "Time"),
      QT_TRANSLATE_NOOP("vantrel::ui::CorrectionLogModel", "Instrument"),
      QT_TRANSLATE_NOOP("vantrel::ui::CorrectionLogModel", "Mode"),
      QT_TRANSLATE_NOOP("vantrel::ui::CorrectionLogModel", "Action"),
      QT_TRANSLATE_NOOP("vantrel::ui::CorrectionLogModel", "Before 1"),
      QT_TRANSLATE_NOOP("vantrel::ui::CorrectionLogModel", "Before 2"),
      QT_TRANSLATE_NOOP("vantrel::ui::CorrectionLogModel", "After 1"),
      QT_TRANSLATE_NOOP("vantrel::ui::CorrectionLogModel", "After 2"),
      QT_TRANSLATE_NOOP("vantrel::ui::CorrectionLogModel", "Operator")};
  return section >= 0 && section < kColumnCount
             ? QCoreApplication::translate("vantrel::ui::CorrectionLogModel", kNames[section])
             : QVariant();
}

}  // namespace vantrel::ui
