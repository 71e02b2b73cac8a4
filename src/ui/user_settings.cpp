#include "ui/user_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace vantrel {

namespace {
// Texts longer than this are not what the program wrote; they are taken as missing.
constexpr int kShortText = 256;
constexpr int kPathText = 4096;
constexpr int kMaxTab = 16;

class SettingsTexts {
  Q_DECLARE_TR_FUNCTIONS(UserSettings)
};

QString StandardFile() {
  // Where QSettings("Vantrel", "vantrel") keeps its file on this desktop
  // (~/.config/Vantrel/vantrel.conf), named so that the program can check the file itself.
  QSettings standard(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                     QStringLiteral("vantrel"));
  return standard.fileName();
}
}  // namespace

UserSettings::UserSettings() { Open(StandardFile()); }

UserSettings::UserSettings(const QString& file) { Open(file); }

UserSettings::UserSettings(std::nullptr_t) {}

std::unique_ptr<UserSettings> UserSettings::InMemory() {
  return std::unique_ptr<UserSettings>(new UserSettings(nullptr));
}

UserSettings::~UserSettings() {
  if (settings_) settings_->sync();
}

void UserSettings::Open(const QString& file) {
  settings_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
  // The file is read on first use; its status is known only after that.
  settings_->allKeys();
  if (settings_->status() != QSettings::FormatError) return;
  // The damaged file is kept for whoever wants to look at it; the program starts afresh.
  settings_.reset();
  const QString kept = file + QStringLiteral(".damaged");
  QFile::remove(kept);
  const bool moved = QFile::rename(file, kept);
  if (!moved) QFile::remove(file);
  settings_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
  problem_ = moved ? SettingsTexts::tr(
                         "The settings file %1 could not be read. It was kept as "
                         "%2 and the default settings are used.")
                         .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(kept))
                   : SettingsTexts::tr(
                         "The settings file %1 could not be read and was "
                         "replaced by the default settings.")
                         .arg(QDir::toNativeSeparators(file));
}

QString UserSettings::fileName() const { return settings_ ? settings_->fileName() : QString(); }

QVariant UserSettings::Value(const char* key) const {
  const QString name = QLatin1String(key);
  return settings_ ? settings_->value(name) : memory_.value(name);
}

void UserSettings::SetValue(const char* key, const QVariant& value) {
  const QString name = QLatin1String(key);
  if (settings_)
    settings_->setValue(name, value);
  else
    memory_.insert(name, value);
}

QString UserSettings::Text(const char* key, int limit) const {
  const QVariant v = Value(key);
  if (!v.canConvert<QString>()) return QString();
  const QString text = v.toString();
  return text.size() <= limit ? text : QString();
}

void UserSettings::SetText(const char* key, const QString& value) { SetValue(key, value); }

QByteArray UserSettings::windowGeometry() const {
  const QVariant v = Value(settings_key::kGeometry);
  return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

void UserSettings::setWindowGeometry(const QByteArray& geometry) {
  SetValue(settings_key::kGeometry, geometry);
}

int UserSettings::lastTab() const {
  bool ok = false;
  const int tab = Value(settings_key::kTab).toInt(&ok);
  return ok && tab >= 0 && tab < kMaxTab ? tab : -1;
}

void UserSettings::setLastTab(int index) { SetValue(settings_key::kTab, index); }

QString UserSettings::language() const {
  const QString l = Text(settings_key::kLanguage, kShortText);
  return l == QLatin1String("en") || l == QLatin1String("ru") ? l : QString();
}

void UserSettings::setLanguage(const QString& language) {
  SetText(settings_key::kLanguage, language);
}

QString UserSettings::mode() const { return Text(settings_key::kMode, kShortText); }
void UserSettings::setMode(const QString& name) { SetText(settings_key::kMode, name); }
QString UserSettings::place() const { return Text(settings_key::kPlace, kShortText); }
void UserSettings::setPlace(const QString& text) { SetText(settings_key::kPlace, text); }
QString UserSettings::product() const { return Text(settings_key::kProduct, kShortText); }
void UserSettings::setProduct(const QString& text) { SetText(settings_key::kProduct, text); }
QString UserSettings::operatorName() const { return Text(settings_key::kOperator, kShortText); }
void UserSettings::setOperatorName(const QString& text) { SetText(settings_key::kOperator, text); }

QString UserSettings::DefaultDataFolder() {
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty()) documents = QDir::homePath();
  return QDir(documents).filePath(QStringLiteral("Vantrel"));
}

QString UserSettings::dataFolder() const {
  QString folder = Text(settings_key::kDataFolder, kPathText);
  // Only a full path says where the files are whatever the working folder is.
  if (!folder.isEmpty() && QFileInfo(folder).isAbsolute()) return folder;
  return settings_ ? DefaultDataFolder() : QString();
}

void UserSettings::setDataFolder(const QString& folder) {
  SetText(settings_key::kDataFolder, folder);
}

QString UserSettings::port() const {
  const QString device = Text(settings_key::kPort, kPathText);
  return QFileInfo(device).isAbsolute() ? device : QString();
}

void UserSettings::setPort(const QString& device) { SetText(settings_key::kPort, device); }

QString UserSettings::WithoutPassword(const QString& connection) {
  QString text = connection;
  // key=value form: password=secret or password='quoted secret'.
  // A plain file path is an SQLite file: nothing in it is a password.
  if (connection.startsWith('/')) return connection;
  static const QRegularExpression keyValue(
      QStringLiteral(R"((^postgres(?:ql)?:|^|\s)password\s*=\s*('(?:[^'\\]|\\.)*'|\S*))"),
      QRegularExpression::CaseInsensitiveOption);
  text.replace(keyValue, QStringLiteral("\\1"));
  // URI form: scheme://user:secret@host
  static const QRegularExpression uri(QStringLiteral(R"(^([a-z][a-z0-9+.-]*://[^:/@]*):[^@/]*@)"),
                                      QRegularExpression::CaseInsensitiveOption);
  text.replace(uri, QStringLiteral("\\1@"));
  // URI parameter: ?password=secret&...
  static const QRegularExpression parameter(QStringLiteral(R"(([?&])password=[^&]*&?)"),
                                            QRegularExpression::CaseInsensitiveOption);
  text.replace(parameter, QStringLiteral("\\1"));
  if (text.endsWith('?') || text.endsWith('&')) text.chop(1);
  return text.simplified();
}

QString UserSettings::database() const {
  return WithoutPassword(Text(settings_key::kDatabase, kPathText));
}

bool UserSettings::setDatabase(const QString& connection) {
  const QString kept = WithoutPassword(connection);
  SetText(settings_key::kDatabase, kept);
  return kept == connection.simplified();
}

QString UserSettings::organisation() const { return Text(settings_key::kOrganisation, kShortText); }

void UserSettings::setOrganisation(const QString& name) {
  SetText(settings_key::kOrganisation, name);
}

QString UserSettings::address() const { return Text(settings_key::kAddress, kPathText); }

void UserSettings::setAddress(const QString& text) { SetText(settings_key::kAddress, text); }

bool UserSettings::Sync() {
  if (!settings_) return true;
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

}  // namespace vantrel
