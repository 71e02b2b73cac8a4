#include "ui/app_settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace vantrel {

namespace {
QSettings Store() { return QSettings(QStringLiteral("Vantrel"), QStringLiteral("vantrel")); }
constexpr char kPortKey[] = "connection/port";
constexpr char kFolderKey[] = "files/dataFolder";
constexpr char kOperatorKey[] = "measure/operator";  // as UserSettings names it
// Shared with vantrel-cli report, which reads the same file.
QSettings ProtocolStore() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("vantrel"),
                   QStringLiteral("vantrel"));
}
constexpr char kOrganisationKey[] = "protocol/organisation";
constexpr char kAddressKey[] = "protocol/address";
}  // namespace

std::string StoredSettings::PortChoice() const {
  return Store().value(QLatin1String(kPortKey)).toString().toStdString();
}

void StoredSettings::SetPortChoice(const std::string& path) {
  Store().setValue(QLatin1String(kPortKey), QString::fromStdString(path));
}

std::string StoredSettings::DataFolder() const {
  const QString folder = Store().value(QLatin1String(kFolderKey)).toString();
  return folder.isEmpty() ? DefaultDataFolder() : folder.toStdString();
}

void StoredSettings::SetDataFolder(const std::string& folder) {
  Store().setValue(QLatin1String(kFolderKey), QString::fromStdString(folder));
}

std::string StoredSettings::OperatorName() const {
  return Store().value(QLatin1String(kOperatorKey)).toString().toStdString();
}

void StoredSettings::SetOperatorName(const std::string& name) {
  Store().setValue(QLatin1String(kOperatorKey), QString::fromStdString(name));
}

std::string StoredSettings::OrganisationName() const {
  return ProtocolStore().value(QLatin1String(kOrganisationKey)).toString().toStdString();
}

void StoredSettings::SetOrganisationName(const std::string& name) {
  ProtocolStore().setValue(QLatin1String(kOrganisationKey), QString::fromStdString(name));
}

std::string StoredSettings::OrganisationAddress() const {
  return ProtocolStore().value(QLatin1String(kAddressKey)).toString().toStdString();
}

void StoredSettings::SetOrganisationAddress(const std::string& address) {
  ProtocolStore().setValue(QLatin1String(kAddressKey), QString::fromStdString(address));
}

std::string StoredSettings::DefaultDataFolder() {
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty()) documents = QDir::homePath();
  return QDir(documents).filePath(QStringLiteral("Vantrel")).toStdString();
}

}  // namespace vantrel
