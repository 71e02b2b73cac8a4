// What the window remembers between starts, a damaged settings file, and the window in
// Russian.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTranslator>
#include <QTreeWidget>
#include <cstring>
#include <string>
#include <utility>

#include "base/text.h"
#include "journal/stored_results.h"
#include "measure/modes.h"
#include "sim/simulated_instrument.h"
#include "tables/catalogue.h"
#include "ui/c_dlg1.h"
#include "ui/c_dlg2.h"
#include "ui/c_dlg_help.h"
#include "ui/core_texts.h"
#include "ui/help_window.h"
#include "ui/link_button.h"
#include "ui/remembered_state.h"
#include "ui/transfer_texts.h"
#include "ui/translations.h"
#include "ui/user_settings.h"
#include "ui/verdict_view.h"
#include "ui_test_support.h"

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

// Each test has its own settings file and working folder.
class Remembered : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.Entered()); }
  QString File() const { return dir_.filePath("vantrel.conf"); }
  void Write(const QByteArray& bytes) const {
    QFile f(File());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

 private:
  ScratchFolder dir_;
};

TEST_F(Remembered, EveryValueComesBackAfterARestart) {
  {
    UserSettings s(File());
    EXPECT_TRUE(s.problem().isEmpty());
    s.setWindowGeometry("geometry bytes");
    s.setLastTab(2);
    s.setLanguage("ru");
    s.setMode("Cet+Cet");
    s.setPlace("Pier 4");
    s.setProduct("ДТ-З");
    s.setOperatorName("Иванова");
    s.setDataFolder("/srv/lab/results");
    s.setPort("/dev/ttyS1");
    EXPECT_TRUE(s.setDatabase("host=db.lab dbname=vantrel user=lab"));
    s.setOrganisation("Лаборатория ГСМ");
    s.setAddress("ул. Заводская, 1");
    EXPECT_TRUE(s.Sync());
  }
  UserSettings s(File());
  EXPECT_EQ(s.windowGeometry(), QByteArray("geometry bytes"));
  EXPECT_EQ(s.lastTab(), 2);
  EXPECT_EQ(s.language(), "ru");
  EXPECT_EQ(s.mode(), "Cet+Cet");
  EXPECT_EQ(s.place(), "Pier 4");
  EXPECT_EQ(s.product(), "ДТ-З");
  EXPECT_EQ(s.operatorName(), "Иванова");
  EXPECT_EQ(s.dataFolder(), "/srv/lab/results");
  EXPECT_EQ(s.port(), "/dev/ttyS1");
  EXPECT_EQ(s.database(), "host=db.lab dbname=vantrel user=lab");
  EXPECT_EQ(s.organisation(), "Лаборатория ГСМ");
  EXPECT_EQ(s.address(), "ул. Заводская, 1");
}

TEST_F(Remembered, UnusableValuesGiveTheirDefaults) {
  Write(
      "[window]\ntab=abc\nlanguage=de\ngeometry=12345\n"
      "[files]\ndataFolder=relative/folder\n[device]\nport=ttyUSB0\n");
  UserSettings s(File());
  EXPECT_TRUE(s.problem().isEmpty());
  EXPECT_EQ(s.lastTab(), -1);
  EXPECT_EQ(s.language(), "");
  EXPECT_TRUE(s.windowGeometry().isEmpty());
  EXPECT_EQ(s.dataFolder(), UserSettings::DefaultDataFolder());
  EXPECT_TRUE(QDir::isAbsolutePath(s.dataFolder()));
  EXPECT_EQ(s.port(), "");
  s.setLastTab(99);
  EXPECT_EQ(s.lastTab(), -1);
}

TEST_F(Remembered, ADamagedFileIsKeptAsideReportedAndReplacedByDefaults) {
  const QByteArray damaged("\x00\x01\xff\xfe garbage\n[[[\ntab=1\n", 26);
  Write(damaged);
  {
    UserSettings s(File());
    EXPECT_TRUE(s.problem().contains(File())) << s.problem().toStdString();
    EXPECT_TRUE(s.problem().contains(File() + ".damaged"));
    EXPECT_EQ(s.lastTab(), -1);
    QFile kept(File() + ".damaged");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    s.setLastTab(1);
  }
  // The new file is sound again.
  UserSettings s(File());
  EXPECT_TRUE(s.problem().isEmpty());
  EXPECT_EQ(s.lastTab(), 1);
}

// The desktop's own place, as the program opens it (the test points it at a scratch folder).
TEST_F(Remembered, TheDesktopsPlaceIsUsedAndADamagedFileThereIsReplaced) {
  QTemporaryDir config;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
  const QString file = config.filePath("Vantrel/vantrel.conf");
  {
    UserSettings s;
    EXPECT_EQ(s.fileName(), file);
    s.setLastTab(2);
  }
  EXPECT_EQ(UserSettings().lastTab(), 2);
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray("\x00\x01\xff\xfe garbage\n[[[\n", 20));
  }
  UserSettings s;
  EXPECT_FALSE(s.problem().isEmpty());
  EXPECT_TRUE(QFile::exists(file + ".damaged"));
  EXPECT_EQ(s.lastTab(), -1);
}

TEST(RememberedDatabase, APasswordIsNeverStored) {
  struct Case {
    const char* given;
    const char* kept;
  };
  const Case cases[] = {
      {"host=db dbname=v user=lab password=secret", "host=db dbname=v user=lab"},
      {"password='s e c\\'ret' host=db", "host=db"},
      {"host=db PASSWORD = x port=5432", "host=db port=5432"},
      {"postgresql://lab:secret@db.lab:5432/vantrel", "postgresql://lab@db.lab:5432/vantrel"},
      {"postgresql://db/vantrel?password=x&sslmode=require",
       "postgresql://db/vantrel?sslmode=require"},
      {"postgresql://db/vantrel?sslmode=require&password=x",
       "postgresql://db/vantrel?sslmode=require"},
      {"/home/lab/history.sqlite", "/home/lab/history.sqlite"},
  };
  QTemporaryDir dir;
  UserSettings s(dir.filePath("vantrel.conf"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(UserSettings::WithoutPassword(c.given), c.kept);
    EXPECT_EQ(s.setDatabase(c.given), QString(c.given) == c.kept);
    EXPECT_EQ(s.database(), c.kept);
  }
  s.Sync();
  QFile file(dir.filePath("vantrel.conf"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_FALSE(file.readAll().contains("secret"));
}

// The tab comes back; "Where" and "Product" start empty whatever an earlier run left.
TEST_F(Remembered, TheWindowPutsBackTheTabAndStartsWithoutPlaceAndProduct) {
  {
    UserSettings s(File());
    s.setLastTab(1);
    s.setPlace("Pier 4");
    s.setProduct("AI-92");
    s.setWindowGeometry(QByteArray());
  }
  UserSettings settings(File());
  Program program;
  CVantrelDlg& window = program.Start();
  RememberWindowState(window, settings);
  EXPECT_EQ(window.tabs()->currentIndex(), 1);
  EXPECT_EQ(window.measurementPage()->placeCombo()->currentText(), "");
  EXPECT_EQ(window.measurementPage()->productCombo()->currentText(), "");

  window.tabs()->setCurrentIndex(2);
  window.resize(900, 640);
  window.reject();
  EXPECT_EQ(settings.lastTab(), 2);
  ASSERT_FALSE(settings.windowGeometry().isEmpty());

  // The next window has the size the last one had.
  Program next;
  CVantrelDlg& again = next.Start();
  RememberWindowState(again, settings);
  EXPECT_EQ(again.size(), QSize(900, 640));
}

TEST_F(Remembered, TheModeSelectedLastIsSelectedAgainWhenTheInstrumentIsFound) {
  UserSettings settings(File());
  settings.setMode("Cetane");
  sim::SimOptions options;
  options.resultPeriod = 0ms;
  sim::SimulatedInstrument instrument(options);
  Program program({instrument.SlavePath()});
  CVantrelDlg& window = program.Start();
  RememberWindowState(window, settings);
  CDlg2& page = *window.measurementPage();
  ASSERT_TRUE(WaitUntil([&] {
    return page.modeTree()->currentItem() && page.modeTree()->currentItem()->text(0) == "Cetane";
  }));
  // The selection is taken on the device thread; the page's mode follows when it is done.
  EXPECT_TRUE(WaitUntil([&] { return page.state().selectedMode == *ModeCodeOf("Cetane"); }));
  EXPECT_TRUE(WaitUntil([&] { return instrument.SelectedMode() == *ModeCodeOf("Cetane"); }));

  // The operator's next choice is what is remembered.
  const auto found = page.modeTree()->findItems("Cet+Cet", Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_FALSE(found.isEmpty());
  page.modeTree()->setCurrentItem(found.first());
  EXPECT_EQ(settings.mode(), "Cet+Cet");
}

TEST_F(Remembered, TheLanguageMenuStoresTheChoiceForTheNextStart) {
  UserSettings settings(File());
  Program program;
  CVantrelDlg& window = program.Start();
  RememberWindowState(window, settings);
  QAction* russian = nullptr;
  for (QAction* menu : window.menuBar()->actions())
    for (QAction* a : menu->menu() ? menu->menu()->actions() : QList<QAction*>())
      if (a->data().toString() == "ru") russian = a;
  ASSERT_NE(russian, nullptr);
  russian->trigger();
  EXPECT_EQ(settings.language(), "ru");
  ASSERT_EQ(program.notifier.messages.size(), 1u);
  EXPECT_NE(program.notifier.messages[0].text.find("started again"), std::string::npos);
  EXPECT_EQ(UserSettings(File()).language(), "ru");
}

TEST(Languages, TheDesktopsLanguageIsFollowedUnlessOneIsChosen) {
  EXPECT_EQ(ResolveLanguage("", {"ru-RU", "en-US"}), "ru");
  EXPECT_EQ(ResolveLanguage("", {"de-DE", "ru-UA"}), "ru");
  EXPECT_EQ(ResolveLanguage("", {"de-DE", "fr-FR"}), "en");
  EXPECT_EQ(ResolveLanguage("", {}), "en");
  EXPECT_EQ(ResolveLanguage("en", {"ru-RU"}), "en");
  EXPECT_EQ(ResolveLanguage("ru", {"en-GB"}), "ru");
}

// The program's translators, removed again when the test ends.
class InRussian {
 public:
  InRussian() { loaded_ = InstallTranslations(*qApp, "ru"); }
  ~InRussian() {
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) delete t;
  }
  bool loaded() const { return loaded_; }

 private:
  bool loaded_ = false;
};

TEST_F(Remembered, TheWindowStartsInRussian) {
  InRussian russian;
  ASSERT_TRUE(russian.loaded());
  sim::SimOptions options;
  options.resultPeriod = 0ms;
  sim::SimulatedInstrument instrument(options);
  Program program({instrument.SlavePath()});
  CVantrelDlg& window = program.Start();
  ASSERT_TRUE(WaitUntil([&] { return window.instrument().connected(); }));

  QTabWidget* tabs = window.tabs();
  EXPECT_EQ(tabs->tabText(0), "Измерение");
  EXPECT_EQ(tabs->tabText(1), "Настройки");
  CDlg2& m = *window.measurementPage();
  EXPECT_EQ(m.addButton()->text(), "Добавить и сохранить");
  EXPECT_EQ(m.deleteButton()->text(), "Удалить запись");
  EXPECT_EQ(m.fromDeviceButton()->text(), "Из прибора");
  EXPECT_EQ(m.correctionButton()->text(), "КОРРЕКЦИЯ");
  EXPECT_EQ(m.setButton()->text(), "Установить");
  EXPECT_EQ(m.resetButton()->text(), "Сбросить");
  EXPECT_EQ(m.valueCaption(1)->text(), "ИОЧ1");
  // The mode tree names the modes in Russian; the instrument's names stay the keys that
  // select and record them.
  ASSERT_TRUE(WaitUntil([&] { return m.modeTree()->currentItem() != nullptr; }));
  EXPECT_EQ(m.modeTree()->currentItem()->text(0), "Октан");
  EXPECT_EQ(CDlg2::ModeKey(m.modeTree()->currentItem()), "Octane");
  const auto cetane = m.modeTree()->findItems("Цетан", Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(cetane.size(), 1);
  m.modeTree()->setCurrentItem(cetane.first());
  EXPECT_TRUE(WaitUntil([&] { return instrument.SelectedMode() == *ModeCodeOf("Cetane"); }));
  EXPECT_TRUE(WaitUntil([&] { return m.state().selectedMode == *ModeCodeOf("Cetane"); }));
  CDlg1& s = *window.settingsPage();
  EXPECT_EQ(s.uploadButton()->text(), "Считать");
  EXPECT_EQ(s.downloadButton()->text(), "Записать");
  EXPECT_EQ(s.getTimeButton()->text(), "Прочитать");
  EXPECT_EQ(s.sinchroButton()->text(), "Синхронизировать");
  EXPECT_TRUE(s.portCaption()->text().startsWith("COM-порт -> "));
  EXPECT_EQ(window.helpPage()->helpLink()->text(), "Справка");
  EXPECT_TRUE(HelpWindow().browser()->toPlainText().contains("Подключение прибора"));
  // Qt's own dialogs speak Russian too (qt6-translations-l10n).
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Отмена");

  // What goes into files and to the instrument stays as it is.
  EXPECT_EQ(m.journal().workbookName.rfind("Octane ", 0), 0u);
  EXPECT_EQ(ShownText("No answer from device"), "Прибор не отвечает");
  EXPECT_EQ(ShownText("The workbook <Octane 28-10-14.xls> was not rewritten: disk full. It "
                      "holds what it held before."),
            "Книга <Octane 28-10-14.xls> не перезаписана: disk full. В ней осталось прежнее "
            "содержимое.");
  EXPECT_EQ(ShownText("Something the table does not know"), "Something the table does not know");
}

// What the window composes from the core's values reads as the command line's words in
// English and speaks Russian in the Russian window: a restore's changes and a verdict's detail.
TEST(Languages, RestoreChangesAndVerdictDetailsFollowTheWindowsLanguage) {
  TableDifferences one;
  one.rows = {{20, 1, "00AB", "00CD"}};
  one.tables = {20};
  TableDifferences two = one;
  two.rows.push_back({20, 2, std::nullopt, ""});
  TableDifferences spread = two;
  spread.rows.push_back({7, 0, "01", std::nullopt});
  spread.tables = {7, 20};
  spread.counts = {{7, 48, 3}};
  // The details are the command line's lines with each table's name after its number (none
  // of these rows is long enough for its table's layout).
  for (const TableDifferences& d : {TableDifferences{}, one, two, spread}) {
    EXPECT_EQ(ShownDifferenceSummary(d).toStdString(), DifferenceSummary(d));
    std::string lines;
    for (const std::string& line : DifferenceLines(d)) lines += line + "\n";
    for (const auto& [number, name] : {std::pair{"table 20", "table 20 \"Correction\""},
                                       {"table 7", "table 7 \"Param. CETANE\""}})
      for (size_t at = lines.find(number); at != std::string::npos;
           at = lines.find(number, at + std::strlen(name)))
        lines.replace(at, std::strlen(number), name);
    EXPECT_EQ(ShownDifferenceLines(d).toStdString(), lines);
  }

  quality::Verdict near;
  near.outcome = quality::Outcome::kBorderline;
  near.standard = "EN 228";
  quality::LimitCheck check;
  check.quantity = quality::Quantity::kRon;
  check.value = 95.1;
  check.limit.min = 95.0;
  check.limit.band = 0.3;
  check.outcome = quality::Outcome::kBorderline;
  near.checks = {check};
  quality::Verdict none;
  none.reason = "no product given";
  EXPECT_EQ(ui::VerdictDetail(near).toStdString(), "RON 95.1 within 0.3 of 95.0 (EN 228)");

  InRussian russian;
  ASSERT_TRUE(russian.loaded());
  EXPECT_EQ(ShownDifferenceSummary(two).toStdString(), "Строк с отличиями: 2, в 1 таблице (20).");
  EXPECT_EQ(ShownDifferenceLines(two).toStdString(),
            "таблица 20 \"Correction\", строка 1: 00AB -> 00CD\n"
            "таблица 20 \"Correction\", строка 2: (нет) -> (пусто)\n");
  EXPECT_EQ(ShownRowValues(kDirectoryTable, "3004").toStdString(), "строк: 48, значений: 4");
  EXPECT_EQ(ShownRowValues(kEnableTable, "01").toStdString(), "включён");
  EXPECT_TRUE(ShownDifferenceSummary(spread).endsWith("; таблица 7: строк 48 -> 3."))
      << ShownDifferenceSummary(spread).toStdString();
  EXPECT_EQ(ui::VerdictDetail(near).toStdString(), "ИОЧ 95.1 в пределах 0.3 от 95.0 (EN 228)");
  EXPECT_EQ(ui::VerdictDetail(none).toStdString(), "продукт не указан");
}

// The rows of the tables whose layout the window knows, as the details of a restore show them
// beside the hex; a row too short for its layout, and the other tables, show nothing.
TEST(RestoreDetails, RowsOfTablesWithALayoutShowWhatTheyHold) {
  const std::string result =
      "0501"
      "0000AC41"  // temp1 21.5
      "00000000"
      "6666BC42"  // par1 94.2
      "0000AA42"  // par2 85
      + std::string(64, '0') + "00000000";
  const struct {
    int table;
    std::string row;
    std::string shown;
  } cases[] = {
      {kDirectoryTable, "3004", "48 rows of 4 values"},
      {kDirectoryTable, "30", ""},
      // A 32-bit value, then the name in code page 1251 (Lukoil in Cyrillic), its control
      // character made harmless.
      {kManufacturerTable, "01000000CBF3EAEEE9EB1B00", "\"Лукойл\xEF\xBF\xBD\""},
      {kCorrectionTable, "00000000CDCC4C3F000080BF", "0, 0.8, -1"},
      {kCorrectionTable, "00AB", ""},
      {kEnableTable, "01", "enabled"},
      {kEnableTable, "00", "disabled"},
      {kEnableTable, "02", "2"},
      {kStoredResultsTable, result,
       "No. 5, " + TrimmedSpaces(StoredTimeText(0)) + ", mode 1, T 21.5, par1 94.2, par2 85"},
      {kStoredResultsTable, result.substr(0, 100), ""},
      {7, "0011223344", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(ShownRowValues(c.table, c.row).toStdString(), c.shown) << c.row;
  }
  // In the details, beside each side's hex.
  TableDifferences d;
  d.rows = {{kCorrectionTable, 1, "00000000CDCC4C3F000080BF", "000000000000803F000080BF"},
            {kEnableTable, 3, "01", std::nullopt}};
  d.tables = {kCorrectionTable, kEnableTable};
  EXPECT_EQ(ShownDifferenceLines(d).toStdString(),
            "table 20 \"Correction\", row 1: 00000000CDCC4C3F000080BF [0, 0.8, -1] -> "
            "000000000000803F000080BF [0, 1, -1]\n"
            "table 21 \"Enable Table\", row 3: 01 [enabled] -> (none)\n");
}

}  // namespace
}  // namespace vantrel::test
