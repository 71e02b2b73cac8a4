#include "ui/measurement_results_model.h"

#include "journal/results_journal.h"

namespace vantrel {

MeasurementResultsModel::MeasurementResultsModel(const ResultsList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {}

int MeasurementResultsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(list_.size());
}

int MeasurementResultsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kResultColumnCount;
}

QVariant MeasurementResultsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kResultColumnCount)
    return {};
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const std::string& cell =
      list_[static_cast<size_t>(index.row())].cells[static_cast<size_t>(index.column())];
  return QString::fromStdString(cell);
}

QVariant MeasurementResultsModel::headerData(int section, Qt::Orientation orientation,
                                             int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kResultColumnCount) return {};
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
  if (role != Qt::DisplayRole) return {};
  return QString::fromUtf8(kResultColumns[static_cast<size_t>(section)]);
}

void MeasurementResultsModel::Reload() {
  beginResetModel();
  endResetModel();
}

}  // namespace vantrel
