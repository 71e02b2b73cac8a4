// ui_screenshots DIR [LANGUAGE]: pictures of every tab of the main window (on a 1366x768
// screen, at the size the window takes there), of the About box and of the user manual, taken
// offscreen against the simulated instrument, into DIR
// (measuring.png, settings.png, help.png, history.png, about.png, manual.png, verdict.png,
// download_preview.png; with a LANGUAGE other than "en", e.g. "ru", the window speaks it and the
// names end in "_ru"); the measurement page with a live result, its verdict and a filled
// results list, the History tab with the statistics of a sample, and the question of
// "Download" with the changes it makes. scripts/screenshots.sh runs it for docs/.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "device/time_source.h"
#include "link/port_list.h"
#include "sim/simulated_instrument.h"
#include "ui/about_dlg.h"
#include "ui/c_dlg1.h"
#include "ui/c_dlg2.h"
#include "ui/help_window.h"
#include "ui/history_page.h"
#include "ui/notifier.h"
#include "ui/translations.h"
#include "ui/vantrel_dlg.h"
#include "ui/verdict_view.h"

namespace {

// Pictures need no pauses and nobody to answer questions.
class NoPauser : public vantrel::Pauser {
 public:
  void Pause(std::chrono::milliseconds) override {}
};

bool Save(QWidget& widget, const QDir& dir, const char* name);

class SilentNotifier : public vantrel::Notifier {
 public:
  // The question of a restore is pictured with its details open, then cancelled.
  bool ConfirmWithDetails(const std::string& title, const std::string& text,
                          const std::string& details) override {
    if (!pictures) return false;
    QMessageBox* box = vantrel::DetailsQuestionBox(nullptr, title, text, details);
    box->show();
    for (QAbstractButton* b : box->buttons())
      if (box->buttonRole(b) == QMessageBox::ActionRole) b->click();  // "Show Details..."
    pictured = Save(*box, *pictures, "download_preview.png");
    delete box;
    return false;
  }
  void ShowMessage(const std::string& title, const std::string& text) override {
    std::fprintf(stderr, "ui_screenshots: %s: %s\n", title.c_str(), text.c_str());
  }
  bool Confirm(const std::string&, const std::string&) override { return false; }
  std::optional<std::string> ChooseOpenFile(const std::string&, const std::string&) override {
    return choice;
  }
  std::optional<std::string> choice;
  const QDir* pictures = nullptr;
  bool pictured = false;
};

bool WaitUntil(const std::function<bool()>& cond, int limitMs) {
  for (int waited = 0; !cond(); waited += 20) {
    if (waited >= limitMs) return false;
    QTest::qWait(20);
  }
  return true;
}

// "_ru" for Russian pictures, nothing for English ones.
QString suffix;

bool Save(QWidget& widget, const QDir& dir, const char* name) {
  QTest::qWait(50);
  QString file = QString::fromLatin1(name);
  file.insert(file.lastIndexOf('.'), suffix);
  const QString path = dir.filePath(file);
  if (!widget.grab().save(path)) {
    std::fprintf(stderr, "ui_screenshots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The window on a 1366x768 screen, at the size it takes there.
  QTemporaryDir screenDir;
  const QString screenFile = screenDir.filePath(QStringLiteral("screen.json"));
  {
    std::ofstream screen(screenFile.toStdString(), std::ios::trunc);
    screen << R"({"screens": [{"name": "docs", "x": 0, "y": 0, "width": 1366, "height": 768, )"
              R"("logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1.0}]})";
  }
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen")
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screenFile.toLocal8Bit());
  QApplication app(argc, argv);
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: ui_screenshots DIR [LANGUAGE]\n");
    return 2;
  }
  const QString language = argc == 3 ? QString::fromLatin1(argv[2]) : QStringLiteral("en");
  if (language != QLatin1String("en")) {
    if (!vantrel::InstallTranslations(app, language)) {
      std::fprintf(stderr, "ui_screenshots: no translation for %s\n", argv[2]);
      return 2;
    }
    suffix = "_" + language;
  }
  QDir out(QString::fromLocal8Bit(argv[1]));
  if (!out.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "ui_screenshots: cannot create %s\n", argv[1]);
    return 1;
  }
  out.setPath(out.absolutePath());

  // The table backup goes to a scratch folder, not the caller's.
  QTemporaryDir scratch;
  QDir::setCurrent(scratch.path());
  qputenv("XDG_DATA_HOME", scratch.path().toLocal8Bit());  // and so does the results history
  // and the product catalogue (written with its defaults) and the protocol settings
  qputenv("XDG_CONFIG_HOME", scratch.path().toLocal8Bit());
  qunsetenv("VANTREL_DB");

  vantrel::sim::SimulatedInstrument instrument;
  vantrel::FixedPortLister ports({instrument.SlavePath()});
  vantrel::SystemClock clock;
  NoPauser pauser;
  SilentNotifier notifier;
  vantrel::CVantrelDlg window(pauser, clock, notifier, ports);
  window.show();
  if (!WaitUntil([&] { return window.instrument().connected() && window.IndicatorOnline(); },
                 15000)) {
    std::fprintf(stderr, "ui_screenshots: the simulated instrument was not found\n");
    return 1;
  }

  // Device operations run on the window's device thread: each is waited for.
  auto settle = [&window] { WaitUntil([&] { return !window.DeviceOperationRunning(); }, 60000); };
  settle();

  // Fill the settings page the way an operator would.
  vantrel::CDlg1& settings = *window.settingsPage();
  settings.programInfoButton()->click();
  settle();
  settings.getTimeButton()->click();
  settle();
  notifier.choice = QDir(scratch.path()).filePath(QStringLiteral("backup_tbl.hex")).toStdString();
  settings.uploadButton()->click();
  settle();
  settings.tablesBrowseButton()->click();
  settings.organisationEdit()->setText(QStringLiteral("Fuel Laboratory No. 2"));
  settings.addressEdit()->setPlainText(QStringLiteral("12 Depot Road, Riverton"));

  // And the measurement page: the instrument's stored results, then two results recorded with
  // their place and product; the last one stays as the live values.
  vantrel::CDlg2& measuring = *window.measurementPage();
  measuring.fromDeviceButton()->click();
  settle();
  // Three repeats of one sample of AI-95 in the octane mode: the verdict beside the values,
  // the sample's statistics in the History tab.
  {
    const auto found = measuring.modeTree()->findItems(QStringLiteral("Octane"),
                                                       Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty()) measuring.modeTree()->setCurrentItem(found.first());
    settle();
  }
  measuring.sampleEdit()->setText(QStringLiteral("20261218-004"));
  measuring.operatorEdit()->setText(QStringLiteral("A. Petrova"));
  measuring.noteEdit()->setText(QStringLiteral("tank 3, after filling"));
  const float rons[] = {95.4f, 95.2f, 95.1f};
  const float mons[] = {85.6f, 85.3f, 85.2f};
  for (int i = 0; i < 3; ++i) {
    vantrel::sim::ResultValues v;
    v.temp1 = 18.4f + 0.2f * static_cast<float>(i);
    v.par1 = rons[i];
    v.par2 = mons[i];
    instrument.TriggerResult(v);
    if (!WaitUntil([&] { return !instrument.ResultPending(); }, 5000) ||
        !WaitUntil([&] { return !window.DeviceOperationRunning(); }, 5000)) {
      std::fprintf(stderr, "ui_screenshots: the result was not polled\n");
      return 1;
    }
    measuring.placeCombo()->setEditText(QStringLiteral("Lab 2"));
    measuring.productCombo()->setEditText(QStringLiteral("AI-95"));
    measuring.addButton()->click();
    settle();
  }

  // The History tab: the results found, the sample's repeats selected, its statistics shown.
  vantrel::HistoryPage& history = *window.historyPage();
  history.WaitIdle();
  history.Search();
  history.WaitIdle();
  QTest::qWait(100);
  history.table()->clearSelection();
  for (int r = 0; r < history.table()->model()->rowCount(); ++r)
    if (history.table()->model()->index(r, 0).data().isValid() &&
        history.table()->model()->data(history.table()->model()->index(r, 2)).toString() ==
            QLatin1String("AI-95"))
      history.table()->selectionModel()->select(
          history.table()->model()->index(r, 0),
          QItemSelectionModel::Select | QItemSelectionModel::Rows);
  history.table()->scrollToBottom();
  history.lowerTabs()->setCurrentIndex(1);

  bool ok = true;
  const char* names[] = {"measuring.png", "settings.png", "help.png", "history.png"};
  for (int i = 0; i < window.tabs()->count(); ++i) {
    window.tabs()->setCurrentIndex(i);
    ok = Save(window, out, names[i]) && ok;
  }
  vantrel::CAboutDlg about(&window);
  about.show();
  ok = Save(about, out, "about.png") && ok;
  about.close();
  vantrel::HelpWindow manual(&window);
  manual.resize(760, 600);
  manual.show();
  manual.ShowManual(QStringLiteral("measure"));
  ok = Save(manual, out, "manual.png") && ok;
  manual.close();

  // The verdict beside the live values, close up.
  window.tabs()->setCurrentIndex(0);
  QWidget* values = measuring.verdictLabel()->parentWidget();
  ok = Save(*values, out, "verdict.png") && ok;

  // "Download" of a file that changes two rows of the correction table: the question with
  // what it changes, its details open (and then cancelled: nothing is written).
  window.tabs()->setCurrentIndex(1);
  settings.uploadButton()->click();  // the tables as they are now
  settle();
  {
    const std::string backup = settings.BackupPath();
    std::ifstream in(backup, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (size_t i = 0; i + 2 < lines.size(); ++i)
      if (lines[i].rfind("Table20", 0) == 0) {
        for (size_t j : {i + 2, i + 3}) lines[j][9] = lines[j][9] == '0' ? '4' : '0';
        break;
      }
    notifier.choice =
        QDir(scratch.path()).filePath(QStringLiteral("tables_lab2.hex")).toStdString();
    std::ofstream outFile(*notifier.choice, std::ios::binary | std::ios::trunc);
    for (const std::string& l : lines) outFile << l << "\n";
  }
  settings.tablesBrowseButton()->click();
  notifier.pictures = &out;
  settings.downloadButton()->click();
  settle();
  ok = notifier.pictured && ok;
  window.close();
  return ok ? 0 : 1;
}
