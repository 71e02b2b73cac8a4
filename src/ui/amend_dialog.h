#pragma once
// "Amend...": the place, product, sample, operator and note of one recorded result, each
// editable beside what the result was recorded with, and the reason, which is required; the
// measured values are shown and never editable.

#include <QDialog>
#include <QString>
#include <array>
#include <string>
#include <vector>

#include "history/history_entry.h"
#include "history/history_store.h"

class QLineEdit;
class QPushButton;

namespace vantrel::ui {

class AmendDialog : public QDialog {
  Q_OBJECT
 public:
  // measured: the result's values as the table shows them ("RON1 95.4, MON1 85.0").
  AmendDialog(const history::HistoryEntry& entry, const QString& measured,
              QWidget* parent = nullptr);

  // The fields whose text differs from the result's now (trimmed), in the fields' order.
  std::vector<history::HistoryStore::FieldChange> changes() const;
  std::string reason() const;

  QLineEdit* field(history::AmendableField f) const { return edits_[static_cast<size_t>(f)]; }
  QLineEdit* reasonEdit() const { return reason_; }
  // OK: enabled while something is changed and a reason is given.
  QPushButton* okButton() const { return ok_; }

 private:
  void Check();

  history::HistoryEntry entry_;
  std::array<QLineEdit*, history::kAmendableFields.size()> edits_{};
  QLineEdit* reason_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// Field by field, what was amended of a result: "place: \"A\" → \"B\", when, who: why" a line
// each, oldest first; empty when nothing was.
QString AmendmentLines(const history::HistoryEntry& entry);
// The same for one field only.
QString AmendmentLines(const history::HistoryEntry& entry, history::AmendableField field);
// The field's name as the window shows it.
QString FieldLabel(history::AmendableField field);

}  // namespace vantrel::ui
