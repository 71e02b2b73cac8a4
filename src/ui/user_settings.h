#pragma once
// UserSettings: what the window remembers between starts, over QSettings in the desktop's
// standard place (~/.config/Vantrel/vantrel.conf). Every value is checked when read and a
// missing or unusable one gives its default; a settings file that cannot be read at all is
// kept aside as "<file>.damaged", reported, and replaced by the defaults.
//
// The keys are fixed here so that every part of the window uses the same ones.

#include <QByteArray>
#include <QString>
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
inline constexpr char kOrganisation[] = "report/organisation";
}  // namespace settings_key

class UserSettings {
 public:
  // The desktop's standard place for this program.
  UserSettings();
  // A given file (tests, or a second configuration).
  explicit UserSettings(const QString& file);
  ~UserSettings();
  UserSettings(const UserSettings&) = delete;
  UserSettings& operator=(const UserSettings&) = delete;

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
  // documents.
  QString dataFolder() const;
  void setDataFolder(const QString& folder);
  static QString DefaultDataFolder();
  // "" finds the instrument by discovery; otherwise the device path to use.
  QString port() const;
  void setPort(const QString& device);
  // Connection of the results history; "" is the default local database. A password in it
  // is never stored: it belongs in the server's password file (~/.pgpass) or PGPASSWORD.
  QString database() const;
  // False when a password had to be left out.
  bool setDatabase(const QString& connection);
  QString organisation() const;
  void setOrganisation(const QString& name);

  // Writes what changed to the file; false when it could not be written.
  bool Sync();

  // The connection text without its password (key=value "password=..." or a URI's
  // "user:password@").
  static QString WithoutPassword(const QString& connection);

 private:
  void Open(const QString& file);
  QString Text(const char* key, int limit) const;
  void SetText(const char* key, const QString& value);

  std::unique_ptr<QSettings> settings_;
  QString problem_;
};

}  // namespace vantrel
