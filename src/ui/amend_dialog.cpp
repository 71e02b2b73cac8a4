/*
 * Lets the text fields of one recorded result be corrected, with a reason. The constructor fills
 * one edit per amendable field from the entry, and a change in an edit runs Check, which asks
 * changes() for the differences and enables Amend by them. The dialog itself stores nothing: its
 * outcome is what changes() and reason() return. FieldLabel and AmendmentLines supply its labels
 * and tooltips and can be called without it.
 */
#include "ui/amend_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "device/text_codec.h"
#include "journal/result_rows.h"
#include "ui/notifier.h"

namespace vantrel::ui {
namespace {

// Texts from the history, cleaned of control characters before a widget shows them.
QString Shown(const std::string& text) { return QString::fromStdString(DisplayText(text)); }

// FieldLabel indexes this by the value of AmendableField, so the order must follow the enum; the
// assertion below checks only the count. The strings are only marked for translation here and are
// translated on use.
constexpr const char* kFieldLabels[] = {QT_TRANSLATE_NOOP("vantrel::ui::AmendDialog", "Place"),
                                        QT_TRANSLATE_NOOP("vantrel::ui::AmendDialog", "Product"),
                                        QT_TRANSLATE_NOOP("vantrel::ui::AmendDialog", "Sample"),
                                        QT_TRANSLATE_NOOP("vantrel::ui::AmendDialog", "Operator"),
                                        QT_TRANSLATE_NOOP("vantrel::ui::AmendDialog", "Note")};
static_assert(std::size(kFieldLabels) == history::kAmendableFields.size());

QString Line(const history::Amendment& a) {
  // The four values go in with one arg() call, so a "%1" inside a recorded text stays as it is. A
  // finished line reads: Place: "A" → "B", 10:00, shift 2: typo. Without a name it goes from the
  // time straight to the colon.
  QString line = QCoreApplication::translate("vantrel::ui::AmendDialog", "%1: \"%2\" → \"%3\", %4")
                     .arg(FieldLabel(a.field), Shown(a.from), Shown(a.to), Shown(a.when));
  if (!a.who.empty()) line += QStringLiteral(", ") + Shown(a.who);
  return line + QStringLiteral(": ") + Shown(a.why);
}

}  // namespace

QString FieldLabel(history::AmendableField field) {
  return QCoreApplication::translate("vantrel::ui::AmendDialog",
                                     kFieldLabels[static_cast<size_t>(field)]);
}

QString AmendmentLines(const history::HistoryEntry& entry) {
  QStringList lines;
  for (const history::Amendment& a : entry.amendments) lines << Line(a);
  return lines.join(QLatin1Char('\n'));
}

QString AmendmentLines(const history::HistoryEntry& entry, history::AmendableField field) {
  QStringList lines;
  for (const history::Amendment& a : entry.amendments)
    if (a.field == field) lines << Line(a);
  // With no amendment of this field the join gives an empty string, which the constructor takes as
  // "no tooltip".
  return lines.join(QLatin1Char('\n'));
}

// The entry is copied into entry_, so changes() compares with the values the dialog was opened on.
AmendDialog::AmendDialog(const history::HistoryEntry& entry, const QString& measured,
                         QWidget* parent)
    : QDialog(parent), entry_(entry) {
  setWindowTitle(tr("Amend the result"));
  auto* layout = new QVBoxLayout(this);
  auto* intro =
      new QLabel(tr("The result of %1 (%2). The history keeps what it was recorded with and every "
                    "amendment beside it; the measured values cannot be amended.")
                     .arg(Shown(entry.ResultTime()), Shown(entry.modeName)),
                 this);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  auto* form = new QFormLayout;
  auto* values = new QLabel(measured, this);
  values->setObjectName(QStringLiteral("measured"));
  values->setWordWrap(true);
  values->setTextInteractionFlags(Qt::TextSelectableByMouse);
  form->addRow(tr("Measured"), values);
  for (history::AmendableField f : history::kAmendableFields) {
    auto* edit = new QLineEdit(Shown(history::FieldOf(entry, f)), this);
    edit->setObjectName(
        QString::fromUtf8(history::AmendableFieldName(f).data(),
                          static_cast<qsizetype>(history::AmendableFieldName(f).size())));
    edit->setMaxLength(static_cast<int>(kMaxCellChars));
    const QString before = AmendmentLines(entry, f);
    if (!before.isEmpty()) edit->setToolTip(before);
    edits_[static_cast<size_t>(f)] = edit;
    form->addRow(FieldLabel(f), edit);
    // Connected only after the text is set: Check reads all the edits, reason_ and ok_, and these
    // are not all made yet during this loop.
    connect(edit, &QLineEdit::textChanged, this, &AmendDialog::Check);
  }
  reason_ = new QLineEdit(this);
  reason_->setObjectName(QStringLiteral("reason"));
  reason_->setMaxLength(kReasonMaxChars);
  reason_->setPlaceholderText(tr("required"));
  form->addRow(tr("Reason"), reason_);
  connect(reason_, &QLineEdit::textChanged, this, &AmendDialog::Check);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setText(tr("Amend"));
  ok_->setAutoDefault(false);
  // Return in a text field presses the default button, so it cancels; Amend takes a deliberate
  // press.
  buttons->button(QDialogButtonBox::Cancel)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  Check();
}

std::vector<history::HistoryStore::FieldChange> AmendDialog::changes() const {
  std::vector<history::HistoryStore::FieldChange> out;
  for (history::AmendableField f : history::kAmendableFields) {
    // As shown and trimmed: a field left as it was is no change.
    const QString now = field(f)->text().trimmed();
    // "Lab 1" edited to "Lab 2 " gives the change "Lab 2", while "Lab 1 " gives none. Clearing a
    // field that had text is a change to the empty string.
    if (now != Shown(history::FieldOf(entry_, f)).trimmed()) out.push_back({f, now.toStdString()});
  }
  return out;
}

std::string AmendDialog::reason() const { return reason_->text().trimmed().toStdString(); }

void AmendDialog::Check() {
  // Trimmed as in reason(), so a reason of spaces alone keeps Amend off.
  ok_->setEnabled(!changes().empty() && !reason_->text().trimmed().isEmpty());
}

}  // namespace vantrel::ui
