#pragma once
// Choices of the settings page that a running window cannot take over at once and that apply
// at the next start: the data folder (the window holds a lock on its folder for its lifetime)
// and the history's database (the window opens it once). Both are remembered in UserSettings;
// what this run uses is shown beside what the next start will use.

#include <QGroupBox>
#include <QString>
#include <QWidget>

#include "history/database_target.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel {

class Notifier;
class UserSettings;

// The history's database for this run: VANTREL_DB when it is set and not empty (it wins over
// the settings), else the remembered connection, else the default SQLite file.
history::DatabaseTarget WindowDatabaseTarget(const UserSettings& settings);

// "Change..." beside the data folder: a folder dialog, the choice remembered for the next
// start, and a note that says so.
class DataFolderChoice : public QWidget {
  Q_OBJECT
 public:
  // inUse: this run's folder; fromCommandLine: it was given by --data-folder.
  DataFolderChoice(UserSettings& settings, Notifier& notifier, const QString& inUse,
                   bool fromCommandLine, QWidget* parent = nullptr);

  void Change();
  // Puts lead (the folder's link) first in the choice's row, the button beside it and the
  // note, when there is one, under both.
  void PutFirst(QWidget* lead);
  QPushButton* changeButton() const { return change_; }
  QLabel* note() const { return note_; }

 private:
  void ShowNote();

  UserSettings& settings_;
  Notifier& notifier_;
  QString inUse_;
  bool fromCommandLine_;
  QPushButton* change_;
  QLabel* note_;
  QGridLayout* grid_ = nullptr;
};

// The history's connection: empty for the default SQLite file (shown as the field's
// placeholder), a file path, or a PostgreSQL connection string. A password typed into it is
// never stored: it is taken out of the text and the note points to libpq's password file.
class DatabaseChoice : public QGroupBox {
  Q_OBJECT
 public:
  DatabaseChoice(UserSettings& settings, const history::DatabaseTarget& inUse,
                 QWidget* parent = nullptr);

  // Takes the field's text as the connection for the next start.
  void Apply();
  QLineEdit* field() const { return field_; }
  QLabel* inUse() const { return inUse_; }
  QLabel* note() const { return note_; }

 private:
  static QString Shown(const history::DatabaseTarget& target);

  UserSettings& settings_;
  QString inUseText_;
  QLineEdit* field_;
  QLabel* inUse_;
  QLabel* note_;
};

}  // namespace vantrel
