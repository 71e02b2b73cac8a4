#pragma once
// UserSettings: what the program remembers between starts, over QSettings in the desktop's
// standard place (~/.config/Vantrel/vantrel.conf). Every value is checked when read and a
// missing or unusable one gives its default; a settings file that cannot be read at all is
// kept aside as "<file>.damaged", reported, and replaced by the defaults. The window and
// everything bound to it read and write only through this class; InMemory() remembers nothing
// (tests, a window started without settings).
//
// The keys are fixed here so that every part of the window uses the same ones.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <cstddef>
#include <memory>

class QSettings;

namespace vantrel {

namespace settings_key {
inline constexpr char kGeometry[] = "window/geometry";
inline constexpr char kTab[] = "window/tab";
inline constexpr char kLanguage[] = "window/language";
inline constexpr char kMode[] = "measure/mode";
inline constexpr char kPlace[] = "measure/place";
inline constexpr char kProduct[] = "measure/product";
inline constexpr char kOperator[] = "measure/operator";
inline constexpr char kDataFolder[] = "files/dataFolder";
inline constexpr char kPort[] = "connection/port";
inline constexpr char kDatabase[] = "history/database";
inline constexpr char kOrganisation[] = "protocol/organisation";
inline constexpr char kAddress[] = "protocol/address";
}  // namespace settings_key

class UserSettings {
 public:
  // The desktop's standard place for this program.
  UserSettings();
  // A given file (tests, or a second configuration).
  explicit UserSettings(const QString& file);
  // Nothing is read or written; the data folder defaults to the working directory ("").
  static std::unique_ptr<UserSettings> InMemory();
  ~UserSettings();
  UserSettings(const UserSettings&) = delete;
  UserSettings& operator=(const UserSettings&) = delete;

  // Empty for InMemory().
  QString fileName() const;
  // What was wrong with the file when it was opened, for the operator; empty when nothing.
  const QString& problem() const { return problem_; }

  QByteArray windowGeometry() const;
  void setWindowGeometry(const QByteArray& geometry);
  // The last tab; -1 when none is remembered.
  int lastTab() const;
  void setLastTab(int index);
  // "" follows the desktop's locale; otherwise "en" or "ru".
  QString language() const;
  void setLanguage(const QString& language);
  // Name of the last selected node of the mode tree ("Cetane"); empty when none.
  QString mode() const;
  void setMode(const QString& name);
  QString place() const;
  void setPlace(const QString& text);
  QString product() const;
  void setProduct(const QString& text);
  QString operatorName() const;
  void setOperatorName(const QString& text);
  // The folder the window writes its files into; by default "Vantrel" in the user's
  // documents ("" in memory: the working directory). A window takes it once at its start.
  QString dataFolder() const;
  void setDataFolder(const QString& folder);
  static QString DefaultDataFolder();
  // "" finds the instrument by discovery; otherwise the device path to use.
  QString port() const;
  void setPort(const QString& device);
  // Connection of the results history; "" is the default local database. A password in it
  // is never stored: it belongs in libpq's password file (~/.pgpass, or PGPASSFILE).
  QString database() const;
  // False when a password had to be left out.
  bool setDatabase(const QString& connection);
  // The organisation's name and address at the head of a protocol (vantrel-cli report reads
  // them too).
  QString organisation() const;
  void setOrganisation(const QString& name);
  QString address() const;
  void setAddress(const QString& text);

  // Writes what changed to the file; false when it could not be written.
  bool Sync();

  // The connection text without its password (key=value "password=..." or a URI's
  // "user:password@"). A plain file path is kept as it is.
  static QString WithoutPassword(const QString& connection);

 private:
  UserSettings(std::nullptr_t);
  void Open(const QString& file);
  QVariant Value(const char* key) const;
  void SetValue(const char* key, const QVariant& value);
  QString Text(const char* key, int limit) const;
  void SetText(const char* key, const QString& value);

  std::unique_ptr<QSettings> settings_;  // null in memory
  QVariantMap memory_;
  QString problem_;
};

}  // namespace vantrel
