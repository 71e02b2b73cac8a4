/*
 * Serves the cells of a results list to Qt views straight from the list, with no copy of its own.
 * The list is held by reference, so it must outlive the model, and views learn of a change only
 * through Reload.
 */
#include "ui/measurement_results_model.h"

#include "journal/results_journal.h"
#include "ui/core_texts.h"

namespace vantrel {

MeasurementResultsModel::MeasurementResultsModel(const ResultsList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {}

int MeasurementResultsModel::rowCount(const QModelIndex& parent) const {
  // A flat table: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : static_cast<int>(list_.size());
}

int MeasurementResultsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kResultColumnCount;
}

QVariant MeasurementResultsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kResultColumnCount)
    return {};
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
  // The tooltip carries the same text as the cell, which helps where a column is too narrow to
  // show it.
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const std::string& cell =
      list_[static_cast<size_t>(index.row())].cells[static_cast<size_t>(index.column())];
  return ShownValue(cell);
}

QVariant MeasurementResultsModel::headerData(int section, Qt::Orientation orientation,
                                             int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kResultColumnCount) return {};
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
  // The names stay as the workbook's header has them; the window shows them translated.
  if (role == Qt::ToolTipRole) return ColumnToolTip(section);
  if (role != Qt::DisplayRole) return {};
  return ShownText(kResultColumns[static_cast<size_t>(section)]);
}

void MeasurementResultsModel::Reload() {
  // A full reset makes views ask for every count and cell again; they also lose their selection
  // and current cell.
  beginResetModel();
  endResetModel();
}

}  // namespace vantrel
