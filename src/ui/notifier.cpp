#include "ui/notifier.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QTextEdit>
#include <memory>

#include "ui/core_texts.h"

namespace vantrel {

void QtNotifier::ShowMessage(const std::string& title, const std::string& text) {
  QMessageBox::warning(parent_, ShownText(title), ShownText(text));
}

bool QtNotifier::Confirm(const std::string& title, const std::string& text) {
  std::unique_ptr<QMessageBox> box(QuestionBox(parent_, title, text));
  return box->exec() == QMessageBox::Ok;
}

QMessageBox* QuestionBox(QWidget* parent, const std::string& title, const std::string& text) {
  auto* box = new QMessageBox(QMessageBox::Question, ShownText(title), ShownText(text),
                              QMessageBox::Ok | QMessageBox::Cancel, parent);
  // Every question asks before something that cannot be taken back: Enter does not do it.
  box->setDefaultButton(QMessageBox::Cancel);
  box->setEscapeButton(QMessageBox::Cancel);
  return box;
}

QMessageBox* DetailsQuestionBox(QWidget* parent, const std::string& title, const std::string& text,
                                const std::string& details) {
  QMessageBox* box = QuestionBox(parent, title, text);
  if (!details.empty()) {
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

std::optional<std::string> QtNotifier::ChooseOpenFile(const std::string& title,
                                                      const std::string& filter) {
  const QString path = QFileDialog::getOpenFileName(
      parent_, QString::fromStdString(title), QString::fromStdString(startFolder_),
      QString::fromStdString(filter), nullptr, QFileDialog::ReadOnly);
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

std::optional<std::string> QtNotifier::ChooseFolder(const std::string& title,
                                                    const std::string& start) {
  const QString folder = QFileDialog::getExistingDirectory(parent_, QString::fromStdString(title),
                                                           QString::fromStdString(start));
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdString();
}

}  // namespace vantrel
