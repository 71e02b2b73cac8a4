#include "ui/notifier.h"

#include <QFileDialog>
#include <QMessageBox>

#include "ui/core_texts.h"

namespace vantrel {

void QtNotifier::ShowMessage(const std::string& title, const std::string& text) {
  QMessageBox::warning(parent_, ShownText(title), ShownText(text));
}

bool QtNotifier::Confirm(const std::string& title, const std::string& text) {
  return QMessageBox::question(parent_, ShownText(title), ShownText(text),
                               QMessageBox::Ok | QMessageBox::Cancel,
                               QMessageBox::Ok) == QMessageBox::Ok;
}

std::optional<std::string> QtNotifier::ChooseOpenFile(const std::string& title,
                                                      const std::string& filter) {
  const QString path =
      QFileDialog::getOpenFileName(parent_, QString::fromStdString(title), QString(),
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
