/*
 * Keeps the port choice and the data folder in the user's stored settings. The getters and setters
 * open the store anew at each call, so no cached value can go stale.
 */
#include "ui/app_settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace vantrel {

namespace {
QSettings Store() { return QSettings(QStringLiteral("Vantrel"), QStringLiteral("vantrel")); }
constexpr char kPortKey[] = "connection/port";
constexpr char kFolderKey[] = "files/dataFolder";
}  // namespace

std::string StoredSettings::PortChoice() const {
  return Store().value(QLatin1String(kPortKey)).toString().toStdString();
}

void StoredSettings::SetPortChoice(const std::string& path) {
  Store().setValue(QLatin1String(kPortKey), QString::fromStdString(path));
}

std::string StoredSettings::DataFolder() const {
  const QString folder = Store().value(QLatin1String(kFolderKey)).toString();
  // An absent and an empty value alike give the default, so storing an empty folder goes back to
  // it.
  return folder.isEmpty() ? DefaultDataFolder() : folder.toStdString();
}

void StoredSettings::SetDataFolder(const std::string& folder) {
  Store().setValue(QLatin1String(kFolderKey), QString::fromStdString(folder));
}

std::string StoredSettings::DefaultDataFolder() {
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Without a known documents folder the default goes under the home directory.
  if (documents.isEmpty()) documents = QDir::homePath();
  return QDir(documents).filePath(QStringLiteral("Vantrel")).toStdString();
}

}  // namespace vantrel
