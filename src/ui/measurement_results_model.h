#pragma once
// The results list of the measurement page as a Qt table model: a read-only view of the
// journal's ResultsList (23 text columns, centred). The page calls Reload after every
// operation that changes the list.

#include <QAbstractTableModel>

namespace vantrel {

class ResultsList;

class MeasurementResultsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit MeasurementResultsModel(const ResultsList& list, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // The list has changed: views show it anew.
  void Reload();

 private:
  const ResultsList& list_;
};

}  // namespace vantrel
