#pragma once
// The correction log as a table for the History tab: one row per "Set" or "Reset", newest
// last, the columns `history --corrections` prints.

#include <QAbstractTableModel>
#include <vector>

#include "history/history_store.h"

namespace vantrel::ui {

class CorrectionLogModel : public QAbstractTableModel {
 public:
  enum Column {
    kTime,
    kInstrument,
    kMode,
    kAction,
    kBeforeFirst,
    kBeforeSecond,
    kAfterFirst,
    kAfterSecond,
    kOperator,
    kColumnCount
  };
  explicit CorrectionLogModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  void SetRecords(std::vector<history::CorrectionRecord> records);
  const std::vector<history::CorrectionRecord>& records() const { return records_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::vector<history::CorrectionRecord> records_;
};

}  // namespace vantrel::ui
