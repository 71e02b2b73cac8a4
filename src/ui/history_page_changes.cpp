// The History tab's changes of one selected result: "Amend...", "Withdraw..." and "Take back",
// each run on the page's worker as an event the history keeps beside the result.
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include "base/login_name.h"
#include "ui/amend_dialog.h"
#include "ui/history_page.h"
#include "ui/history_table_items.h"
#include "ui/notifier.h"
#include "ui/user_settings.h"
#include "ui/widget_helpers.h"

namespace vantrel {
using namespace history_table;  // NOLINT(google-build-using-namespace)

// The view shows a sorted model, so a row's position in the table is not its position in shown_.
// The time cell's user role carries the index into shown_ instead. No selection, several selected
// rows or an index beyond shown_ all give nothing: with three entries, index 3 is refused.
std::optional<size_t> HistoryPage::CurrentRow() const {
  const QModelIndexList rows = table_->selectionModel()->selectedRows(kTime);
  if (rows.size() != 1) return std::nullopt;
  const size_t i = rows.front().data(Qt::UserRole).toULongLong();
  if (i >= shown_.size()) return std::nullopt;
  return i;
}

std::optional<history::HistoryEntry> HistoryPage::CurrentEntry() const {
  const std::optional<size_t> i = CurrentRow();
  if (!i) return std::nullopt;
  return shown_[*i];
}

// The name is trimmed first, so an operator name of blanks only counts as none and the login name
// stands in.
std::string HistoryPage::WhoActs() const {
  const std::string who = settings_ ? settings_->operatorName().trimmed().toStdString() : "";
  return who.empty() ? LoginName() : who;
}

// Withdrawing and taking back exclude each other, while amending stays open for a withdrawn result
// too. With no single selection all three buttons are off and the details line is hidden.
void HistoryPage::ShowSelectedResult() {
  const std::optional<history::HistoryEntry> e = CurrentEntry();
  amend_->setEnabled(e.has_value());
  withdraw_->setEnabled(e && !e->withdrawn());
  takeBack_->setEnabled(e && e->withdrawn());
  QStringList lines;
  if (e && e->withdrawn()) lines << WithdrawnNote(*e);
  if (e && e->amended()) lines << ui::AmendmentLines(*e);
  details_->setText(lines.join(QLatin1Char('\n')));
  details_->setVisible(!lines.isEmpty());
}

void HistoryPage::AmendClicked() {
  const std::optional<size_t> i = CurrentRow();
  if (!i) return;
  // The measured values as the table shows them, for the dialog to show beside the fields.
  QStringList measured;
  // CurrentRow has just found exactly one selected row, so front() has something to return.
  const QModelIndex time = table_->selectionModel()->selectedRows(kTime).front();
  for (int c = kFirstValue; c < kFirstValue + static_cast<int>(history::kValueCount); ++c) {
    const QString text = time.siblingAtColumn(c).data(Qt::DisplayRole).toString();
    if (!text.isEmpty())
      measured << model_->headerData(c, Qt::Horizontal).toString() + QStringLiteral(" ") + text;
  }
  ui::AmendDialog dialog(shown_[*i], measured.join(QStringLiteral(", ")), this);
  if (dialog.exec() != QDialog::Accepted) return;
  AmendSelected(dialog.changes(), dialog.reason());
}

// True means only that the change was handed to the worker. Whether the history made it comes
// later, as the text for the status line. An amendment without changes or without a reason is
// refused here, whatever the caller checked.
bool HistoryPage::AmendSelected(std::vector<history::HistoryStore::FieldChange> changes,
                                const std::string& why) {
  const std::optional<history::HistoryEntry> e = CurrentEntry();
  if (!e || changes.empty() || why.empty()) return false;
  QPointer<HistoryPage> self(this);
  // The answer comes after this call has returned, when the page may be gone; the QPointer is null
  // then and the text is dropped.
  Amend(e->id, std::move(changes), WhoActs(), why, [self](const QString& text, bool) {
    if (self) self->SetStatus(text);
  });
  return true;
}

void HistoryPage::WithdrawClicked() {
  const std::optional<history::HistoryEntry> e = CurrentEntry();
  if (!e || e->withdrawn()) return;
  QtNotifier own(this);
  Notifier& ask = notifier_ ? *notifier_ : own;
  const std::optional<std::string> why = ask.ConfirmWithReason(
      tr("Withdraw").toStdString(),
      tr("Withdraw the result of %1 (%2, %3)? The history keeps it, struck through; it no longer "
         "counts in statistics or protocols.")
          .arg(Q(e->ResultTime()), Q(e->modeName), Q(e->product))
          .toStdString());
  // An empty reason is still a yes: the test is whether there is an answer at all, not whether it
  // has text.
  if (why) WithdrawSelected(*why);
}

bool HistoryPage::WithdrawSelected(const std::string& why) {
  const std::optional<history::HistoryEntry> e = CurrentEntry();
  if (!e || e->withdrawn()) return false;
  QPointer<HistoryPage> self(this);
  Withdraw(e->id, WhoActs(), why, [self](const QString& text, bool) {
    if (self) self->SetStatus(text);
  });
  return true;
}

// The mirror of WithdrawSelected: it takes only a withdrawn result, and the reason it passes on is
// empty.
bool HistoryPage::TakeBackSelected() {
  const std::optional<history::HistoryEntry> e = CurrentEntry();
  if (!e || !e->withdrawn()) return false;
  QPointer<HistoryPage> self(this);
  TakeBack(e->id, WhoActs(), "", [self](const QString& text, bool) {
    if (self) self->SetStatus(text);
  });
  return true;
}

}  // namespace vantrel
