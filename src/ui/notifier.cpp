/*
 * Puts questions and messages to the operator through modal Qt dialogs and turns the answers into
 * plain values. The confirmations with and without details share one question box, while the one
 * with a reason builds its own dialog by the same rule that Cancel is the default. Each call
 * blocks until the dialog is closed, and a cancelled choice comes back as false or nullopt.
 */
#include "ui/notifier.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <memory>

#include "ui/core_texts.h"

namespace vantrel {

void QtNotifier::ShowMessage(const std::string& title, const std::string& text) {
  QMessageBox::warning(parent_, ShownText(title), ShownText(text));
}

bool QtNotifier::Confirm(const std::string& title, const std::string& text) {
  // The unique_ptr deletes the box as soon as it is answered; left to its parent, it would stay
  // until the window is destroyed.
  std::unique_ptr<QMessageBox> box(QuestionBox(parent_, title, text));
  return box->exec() == QMessageBox::Ok;
}

// Returns a box that has not been shown; the caller runs it and, when parent is null, must delete
// it.
QMessageBox* QuestionBox(QWidget* parent, const std::string& title, const std::string& text) {
  auto* box = new QMessageBox(QMessageBox::Question, ShownText(title), ShownText(text),
                              QMessageBox::Ok | QMessageBox::Cancel, parent);
  // Every question asks before something that cannot be taken back: Enter does not do it.
  box->setDefaultButton(QMessageBox::Cancel);
  // Closing the box by Escape or by its window button counts as Cancel, so only a press of OK
  // makes the answer true.
  box->setEscapeButton(QMessageBox::Cancel);
  return box;
}

QMessageBox* DetailsQuestionBox(QWidget* parent, const std::string& title, const std::string& text,
                                const std::string& details) {
  QMessageBox* box = QuestionBox(parent, title, text);
  if (!details.empty()) {
    // The text view exists only once a detailed text is set, so the search for it has to come
    // after this line. Its minimum width is that of 64 zeros in its own font. With empty details
    // the plain question is returned.
    box->setDetailedText(QString::fromStdString(details));
    // Wide enough for a table row of the backup file on one line.
    if (auto* view = box->findChild<QTextEdit*>())
      view->setMinimumWidth(view->fontMetrics().horizontalAdvance(QString(64, QLatin1Char('0'))));
  }
  return box;
}

bool QtNotifier::ConfirmWithDetails(const std::string& title, const std::string& text,
                                    const std::string& details) {
  std::unique_ptr<QMessageBox> box(DetailsQuestionBox(parent_, title, text, details));
  return box->exec() == QMessageBox::Ok;
}

std::optional<std::string> QtNotifier::ConfirmWithReason(const std::string& title,
                                                         const std::string& text) {
  // The dialog lives on the stack and owns the widgets made below, so they go with it on every
  // return.
  QDialog box(parent_);
  box.setWindowTitle(ShownText(title));
  auto* layout = new QVBoxLayout(&box);
  auto* question = new QLabel(ShownText(text), &box);
  question->setWordWrap(true);
  layout->addWidget(question);
  layout->addWidget(
      new QLabel(QCoreApplication::translate("vantrel::Notifier", "Reason (optional):"), &box));
  auto* reason = new QLineEdit(&box);
  reason->setObjectName(QStringLiteral("reason"));
  // The field itself stops input at the limit, so the returned reason needs no length check.
  reason->setMaxLength(kReasonMaxChars);
  layout->addWidget(reason);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
  // As every question: Enter and Escape answer Cancel.
  buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
  buttons->button(QDialogButtonBox::Cancel)->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
  layout->addWidget(buttons);
  if (box.exec() != QDialog::Accepted) return std::nullopt;
  // An empty string means OK without a reason, unlike nullopt, which means Cancel. Blanks alone
  // count as no reason.
  return reason->text().trimmed().toStdString();
}

std::optional<std::string> QtNotifier::ChooseOpenFile(const std::string& title,
                                                      const std::string& filter) {
  // Title and filter are shown as they come, without the ShownText step of the message boxes, so
  // the caller passes texts ready for display. ReadOnly keeps the dialog from renaming or deleting
  // files.
  const QString path = QFileDialog::getOpenFileName(
      parent_, QString::fromStdString(title), QString::fromStdString(startFolder_),
      QString::fromStdString(filter), nullptr, QFileDialog::ReadOnly);
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

std::optional<std::string> QtNotifier::ChooseFolder(const std::string& title,
                                                    const std::string& start) {
  // Starts at the caller's folder; startFolder_ serves only the file-open dialog.
  const QString folder = QFileDialog::getExistingDirectory(parent_, QString::fromStdString(title),
                                                           QString::fromStdString(start));
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdString();
}

}  // namespace vantrel
