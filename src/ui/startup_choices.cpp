/*
 * Lets the operator choose the data folder and the history database for the next start, and works
 * out which database this run opens. Both widgets follow the same path: the choice goes into
 * UserSettings, is synced to the settings file, and is then compared with the value in use to
 * build a note. That value is fixed in the constructor, so a note describes the gap between this
 * run and the next one. VANTREL_DB is read through one helper, so the target and the notes agree
 * on when it counts.
 */
#include "ui/startup_choices.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "ui/notifier.h"
#include "ui/user_settings.h"
#include "ui/widget_helpers.h"

namespace vantrel {

namespace {
// An unset variable and one set to nothing both give an empty text, so callers need only test
// isEmpty().
QString EnvironmentDatabase() {
  const char* env = std::getenv("VANTREL_DB");
  return env ? QString::fromLocal8Bit(env) : QString();
}
}  // namespace

// Besides being displayed, this text is what Apply() compares: two targets that read alike here
// count as the same database.
QString DatabaseChoice::Shown(const history::DatabaseTarget& target) {
  if (target.backend == history::Backend::kSqlite)
    return tr("SQLite file %1").arg(QDir::toNativeSeparators(Q(target.location)));
  return Q(target.Display());
}

history::DatabaseTarget WindowDatabaseTarget(const UserSettings& settings) {
  const QString env = EnvironmentDatabase();
  if (!env.isEmpty()) return history::ParseTarget(env.toStdString());
  // An empty setting is passed on as it is; ParseTarget turns it into the default.
  return history::ParseTarget(settings.database().toStdString());
}

// The folder in use is made absolute and cleaned because ShowNote() compares it as plain text.
// Started in /home/op, "data/" becomes "/home/op/data", and an empty text becomes "/home/op".
DataFolderChoice::DataFolderChoice(UserSettings& settings, Notifier& notifier, const QString& inUse,
                                   bool fromCommandLine, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      notifier_(notifier),
      inUse_(QDir::cleanPath(QDir(inUse.isEmpty() ? QDir::currentPath() : inUse).absolutePath())),
      fromCommandLine_(fromCommandLine) {
  change_ = new QPushButton(tr("Change..."), this);
  change_->setObjectName(QStringLiteral("dataFolderChange"));
  // In a dialog a push button is auto-default unless told otherwise, and Enter pressed in another
  // field could then open the folder dialog.
  change_->setAutoDefault(false);
  change_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  change_->setToolTip(
      tr("Choose the folder for the day's files, the lists and the table backup. The window "
         "keeps the folder it started with; the new one is used from the next start."));
  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("dataFolderNote"));
  note_->setWordWrap(true);
  note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Cell (0, 0) stays free for the widget PutFirst() adds later; its column takes the spare width
  // and the note spans both columns.
  grid_ = new QGridLayout(this);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->addWidget(change_, 0, 1, Qt::AlignTop);
  grid_->addWidget(note_, 1, 0, 1, 2);
  grid_->setColumnStretch(0, 1);
  connect(change_, &QPushButton::clicked, this, &DataFolderChoice::Change);
  // A folder remembered earlier may already differ from this run's, so the note is needed before
  // any click.
  ShowNote();
}

void DataFolderChoice::PutFirst(QWidget* lead) { grid_->addWidget(lead, 0, 0, Qt::AlignTop); }

// The dialog starts at the remembered folder, so a second change goes on from the last choice;
// this run's folder serves only when nothing is remembered. Cancelling leaves settings and note
// alone.
void DataFolderChoice::Change() {
  const QString remembered = settings_.dataFolder();
  const auto chosen = notifier_.ChooseFolder(
      tr("Data folder").toStdString(), (remembered.isEmpty() ? inUse_ : remembered).toStdString());
  if (!chosen) return;
  const QFileInfo folder(Q(*chosen));
  // Tested before anything is stored, so a refused folder leaves the earlier choice standing. A
  // relative path would mean another folder whenever the program starts in another directory.
  if (!folder.isAbsolute() || !folder.isDir() || !folder.isWritable()) {
    notifier_.ShowMessage(
        tr("Data folder").toStdString(),
        tr("%1 cannot be the data folder: it is not a folder this program may write into. "
           "Nothing was changed.")
            .arg(QDir::toNativeSeparators(Q(*chosen)))
            .toStdString());
    return;
  }
  // Stored in the same form as inUse_, so that picking the current folder again compares equal and
  // drops the next-start line.
  settings_.setDataFolder(QDir::cleanPath(folder.absoluteFilePath()));
  // A failed write does not undo the choice, so the note below is refreshed either way.
  if (!settings_.Sync())
    notifier_.ShowMessage(tr("Data folder").toStdString(),
                          tr("The settings file %1 could not be written; the choice holds only "
                             "until the program ends.")
                              .arg(settings_.fileName())
                              .toStdString());
  ShowNote();
}

void DataFolderChoice::ShowNote() {
  // An unset folder stays empty through cleanPath and adds no line.
  const QString next = QDir::cleanPath(settings_.dataFolder());
  QStringList lines;
  if (fromCommandLine_) lines << tr("This run uses the folder given on the command line.");
  if (!next.isEmpty() && next != inUse_)
    lines << tr("From the next start: %1 (this window keeps its folder until it closes).")
                 .arg(QDir::toNativeSeparators(next));
  note_->setText(lines.join('\n'));
  note_->setVisible(!lines.isEmpty());
}

DatabaseChoice::DatabaseChoice(UserSettings& settings, const history::DatabaseTarget& inUse,
                               QWidget* parent)
    : QGroupBox(tr("History database"), parent), settings_(settings) {
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("databaseField"));
  field_->setText(settings_.database());
  field_->setPlaceholderText(
      tr("Default: %1").arg(QDir::toNativeSeparators(Q(history::DefaultDatabasePath()))));
  field_->setToolTip(
      tr("Empty: the default SQLite file. Or the path of an SQLite file, or a PostgreSQL "
         "server: postgresql://user@host/database or postgresql:host=... dbname=... "
         "user=...\nA password is never stored here: put it in libpq's password file "
         "~/.pgpass (or the file PGPASSFILE names).\nThe environment variable VANTREL_DB, "
         "when set, wins over this field. Used from the next start."));
  field_->setClearButtonEnabled(true);
  // Kept as text for Apply(), which needs it after the target passed in is gone.
  inUseText_ = Shown(inUse);
  inUse_ = new QLabel(this);
  inUse_->setObjectName(QStringLiteral("databaseInUse"));
  inUse_->setWordWrap(true);
  inUse_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QString inUseLine = tr("In use: %1").arg(inUseText_);
  if (!EnvironmentDatabase().isEmpty())
    inUseLine += '\n' + tr("VANTREL_DB is set: it wins over this field.");
  inUse_->setText(inUseLine);
  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("databaseNote"));
  note_->setWordWrap(true);
  note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  note_->hide();
  auto* column = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(tr("Connection:"), this));
  row->addWidget(field_, 1);
  column->addLayout(row);
  column->addWidget(inUse_);
  column->addWidget(note_);
  // Emitted on Enter or when the field loses focus, so Apply() must also cope with text that has
  // not changed.
  connect(field_, &QLineEdit::editingFinished, this, &DatabaseChoice::Apply);
}

// The order matters: the settings take the text and drop a password, then the kept text is read
// back. Field and note are built from that, so neither repeats the password.
void DatabaseChoice::Apply() {
  const QString typed = field_->text().trimmed();
  const bool withoutPassword = settings_.setDatabase(typed);
  const bool synced = settings_.Sync();
  // The field never keeps a password on the screen either.
  const QString kept = settings_.database();
  if (field_->text() != kept) field_->setText(kept);
  QStringList lines;
  if (!withoutPassword)
    lines << tr(
        "The password was left out: put it in libpq's password file ~/.pgpass (or "
        "the file PGPASSFILE names).");
  const QString next = Shown(history::ParseTarget(kept.toStdString()));
  // With VANTREL_DB set the line appears even if both texts match, because the remembered
  // connection is then not the one that decides.
  if (next != inUseText_ || !EnvironmentDatabase().isEmpty())
    lines << (EnvironmentDatabase().isEmpty()
                  ? tr("From the next start: %1").arg(next)
                  : tr("From the next start without VANTREL_DB: %1").arg(next));
  if (!synced)
    lines << tr("The settings file %1 could not be written; the choice holds only until the "
                "program ends.")
                 .arg(settings_.fileName());
  note_->setText(lines.join('\n'));
  note_->setVisible(!lines.isEmpty());
}

}  // namespace vantrel
