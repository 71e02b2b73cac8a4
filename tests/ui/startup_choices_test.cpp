// The settings page's choices for the next start (data folder, history database), the one
// settings class behind the window, and the connection state with the instrument's
// identification.

#include "ui/startup_choices.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>

#include "sim/simulated_instrument.h"
#include "ui/c_dlg1.h"
#include "ui/history_page.h"
#include "ui/user_settings.h"
#include "ui/widget_helpers.h"
#include "ui_test_support.h"

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

// VANTREL_DB as a test sets it, put back afterwards.
class DatabaseVariable {
 public:
  explicit DatabaseVariable(const char* value) {
    if (const char* was = std::getenv("VANTREL_DB")) previous_ = was;
    if (value)
      setenv("VANTREL_DB", value, 1);
    else
      unsetenv("VANTREL_DB");
  }
  ~DatabaseVariable() {
    if (previous_)
      setenv("VANTREL_DB", previous_->c_str(), 1);
    else
      unsetenv("VANTREL_DB");
  }

 private:
  std::optional<std::string> previous_;
};

// A window started with a settings file of its own, in a working folder of its own.
class StartupChoices : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Entered());
    QDir().mkpath(Folder());
  }
  void TearDown() override { program_.reset(); }
  QString File() const { return dir_.filePath("vantrel.conf"); }
  QString Folder() const { return dir_.filePath("results"); }
  QByteArray FileBytes() const {
    QFile f(File());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  CVantrelDlg& Start(UserSettings& settings, std::optional<std::string> folder = {}) {
    program_ = std::make_unique<Program>();
    WindowOptions options;
    options.settings = &settings;
    options.dataFolder = std::move(folder);
    program_->window = std::make_unique<CVantrelDlg>(program_->pauser, program_->clock,
                                                     program_->notifier, program_->ports, options);
    program_->window->show();
    return *program_->window;
  }
  Program& program() { return *program_; }
  const ScratchFolder& dir() const { return dir_; }

 private:
  ScratchFolder dir_;
  std::unique_ptr<Program> program_;
};

TEST(OneSettings, InMemoryRemembersForTheRunAndWritesNothing) {
  ScratchFolder dir;
  ASSERT_TRUE(dir.Entered());
  {
    auto s = UserSettings::InMemory();
    EXPECT_TRUE(s->fileName().isEmpty());
    EXPECT_EQ(s->dataFolder(), "");  // the working directory
    s->setPort("/dev/ttyS3");
    s->setDataFolder("/srv/lab");
    EXPECT_FALSE(s->setDatabase("postgresql://lab:secret@db/v"));
    EXPECT_TRUE(s->Sync());
    EXPECT_EQ(s->port(), "/dev/ttyS3");
    EXPECT_EQ(s->dataFolder(), "/srv/lab");
    EXPECT_EQ(s->database(), "postgresql://lab@db/v");
  }
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(OneSettings, APasswordRightAfterTheSchemeIsTakenOutAndAPathIsKept) {
  EXPECT_EQ(UserSettings::WithoutPassword("postgresql:password=secret host=db"),
            "postgresql: host=db");
  EXPECT_EQ(UserSettings::WithoutPassword("/home/lab/a  password=b/h.sqlite"),
            "/home/lab/a  password=b/h.sqlite");
}

// The port chosen on the page goes into the one settings file the rest of the window uses.
TEST_F(StartupChoices, ThePortChoiceIsWrittenToTheSettingsFile) {
  {
    UserSettings settings(File());
    CVantrelDlg& window = Start(settings);
    QComboBox* choice = window.settingsPage()->portChoice();
    choice->setEditText("/dev/rfcomm0");
    emit choice->lineEdit()->editingFinished();
  }
  EXPECT_EQ(UserSettings(File()).port(), "/dev/rfcomm0");
  // A bare device name is the device of that name under /dev, not "automatic".
  {
    UserSettings settings(File());
    CVantrelDlg& window = Start(settings);
    QComboBox* choice = window.settingsPage()->portChoice();
    choice->setEditText("ttyS4");
    emit choice->lineEdit()->editingFinished();
    EXPECT_EQ(choice->currentText(), "/dev/ttyS4");
    EXPECT_EQ(window.Candidates(), std::vector<std::string>{"/dev/ttyS4"});
  }
  EXPECT_EQ(UserSettings(File()).port(), "/dev/ttyS4");
}

TEST_F(StartupChoices, TheDataFolderChangesAtTheNextStart) {
  QTemporaryDir other;
  UserSettings settings(File());
  settings.setDataFolder(Folder());
  CVantrelDlg& window = Start(settings);
  ASSERT_EQ(window.DataFolder(), Folder().toStdString());
  DataFolderChoice& choice = *window.folderChoice();
  EXPECT_TRUE(choice.note()->text().isEmpty());

  // Cancelled: nothing changes.
  choice.changeButton()->click();
  ASSERT_EQ(program().notifier.folderStarts.size(), 1u);
  EXPECT_EQ(program().notifier.folderStarts[0], Folder().toStdString());
  EXPECT_EQ(settings.dataFolder(), Folder());

  // Not a folder: said, nothing changes.
  program().notifier.folderAnswers.push_back(dir().filePath("vantrel.conf").toStdString());
  choice.changeButton()->click();
  ASSERT_EQ(program().notifier.messages.size(), 1u);
  EXPECT_NE(program().notifier.messages[0].text.find("cannot be the data folder"),
            std::string::npos);
  EXPECT_EQ(settings.dataFolder(), Folder());

  program().notifier.folderAnswers.push_back(other.path().toStdString());
  choice.changeButton()->click();
  EXPECT_EQ(UserSettings(File()).dataFolder(), other.path());
  EXPECT_TRUE(choice.note()->text().contains("next start")) << choice.note()->text().toStdString();
  EXPECT_TRUE(choice.note()->text().contains(other.path()));
  // This window keeps the folder it holds.
  EXPECT_EQ(window.DataFolder(), Folder().toStdString());
  EXPECT_TRUE(window.HoldsDataFolder());

  // The next start takes it.
  program().window.reset();
  CVantrelDlg& next = Start(settings);
  EXPECT_EQ(next.DataFolder(), other.path().toStdString());
  EXPECT_TRUE(next.folderChoice()->note()->text().isEmpty());
}

TEST_F(StartupChoices, AFolderGivenOnTheCommandLineIsThisRunsOnly) {
  QTemporaryDir given;
  UserSettings settings(File());
  settings.setDataFolder(Folder());
  CVantrelDlg& window = Start(settings, given.path().toStdString());
  EXPECT_EQ(window.DataFolder(), given.path().toStdString());
  EXPECT_EQ(settings.dataFolder(), Folder());
  EXPECT_TRUE(window.folderChoice()->note()->text().contains("command line"));
}

TEST_F(StartupChoices, ATypedPasswordIsNeitherStoredNorShown) {
  DatabaseVariable none(nullptr);
  UserSettings settings(File());
  CVantrelDlg& window = Start(settings);
  DatabaseChoice& db = *window.databaseChoice();
  EXPECT_TRUE(db.field()->text().isEmpty());
  EXPECT_TRUE(db.field()->placeholderText().contains(Q(history::DefaultDatabasePath())));
  EXPECT_TRUE(db.field()->toolTip().contains("~/.pgpass"));
  EXPECT_TRUE(db.field()->toolTip().contains("PGPASSFILE"));
  EXPECT_TRUE(db.inUse()->text().contains(Q(history::DefaultDatabasePath())));

  db.field()->setText("postgresql://lab:s3cr3t@db.lab:5432/vantrel");
  emit db.field()->editingFinished();
  EXPECT_EQ(db.field()->text(), "postgresql://lab@db.lab:5432/vantrel");
  EXPECT_TRUE(db.note()->text().contains("~/.pgpass"));
  EXPECT_TRUE(db.note()->text().contains("next start"));
  db.field()->setText("postgresql:host=db dbname=vantrel password='a b' user=lab");
  emit db.field()->editingFinished();
  EXPECT_FALSE(db.field()->text().contains("password"));

  const QByteArray written = FileBytes();
  EXPECT_TRUE(written.contains("dbname=vantrel")) << written.toStdString();
  EXPECT_FALSE(written.contains("s3cr3t"));
  EXPECT_FALSE(written.contains("a b"));
  EXPECT_FALSE(written.contains("password"));
}

TEST_F(StartupChoices, TheRememberedDatabaseIsUsedAtTheNextStartUnlessVantrelDbIsSet) {
  const QString remembered = dir().filePath("remembered.sqlite");
  const QString fromEnvironment = dir().filePath("environment.sqlite");
  UserSettings settings(File());
  settings.setDatabase(remembered);
  {
    DatabaseVariable none(nullptr);
    EXPECT_EQ(WindowDatabaseTarget(settings).location, remembered.toStdString());
    CVantrelDlg& window = Start(settings);
    EXPECT_EQ(window.historyPage()->target().location, remembered.toStdString());
    EXPECT_EQ(window.databaseChoice()->field()->text(), remembered);
    EXPECT_FALSE(window.databaseChoice()->inUse()->text().contains("VANTREL_DB"));
    program().window.reset();
  }
  DatabaseVariable set(fromEnvironment.toUtf8().constData());
  CVantrelDlg& window = Start(settings);
  EXPECT_EQ(window.historyPage()->target().location, fromEnvironment.toStdString());
  const QString inUse = window.databaseChoice()->inUse()->text();
  EXPECT_TRUE(inUse.contains(fromEnvironment)) << inUse.toStdString();
  EXPECT_TRUE(inUse.contains("VANTREL_DB is set"));
}

// Beside the indicator: the port and what the instrument said of itself when it was found
// (Cyrillic in its CP1251 answer shows as such).
TEST_F(StartupChoices, TheConnectionTextNamesTheInstrument) {
  sim::SimOptions options;
  options.resultPeriod = 0ms;
  options.applicationInfo[1] = "H:Rivelgon \xCF\xD0\xC8\xC1\xCE\xD0 SN 05210";  // ПРИБОР
  sim::SimulatedInstrument instrument(options);
  Program program({instrument.SlavePath()});
  CVantrelDlg& window = program.Start();
  ASSERT_TRUE(WaitUntil([&] { return window.IndicatorOnline(); }));
  EXPECT_EQ(window.connectionText()->text(),
            Q("Connected to " + instrument.SlavePath() + " — H:Rivelgon ПРИБОР SN 05210"));
}

}  // namespace
}  // namespace vantrel::test
