// ui_screenshots DIR [LANGUAGE]: pictures of every tab of the main window, of the About box
// and of the user manual, taken offscreen against the simulated instrument, into DIR
// (measuring.png, settings.png, help.png, about.png, manual.png; with a LANGUAGE other than
// "en", e.g. "ru", the window speaks it and the names end in "_ru"); the measurement page with
// a live result and a filled results list. scripts/screenshots.sh runs it for docs/.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <optional>

#include "device/time_source.h"
#include "link/port_list.h"
#include "sim/simulated_instrument.h"
#include "ui/about_dlg.h"
#include "ui/c_dlg1.h"
#include "ui/c_dlg2.h"
#include "ui/help_window.h"
#include "ui/notifier.h"
#include "ui/translations.h"
#include "ui/vantrel_dlg.h"

namespace {

// Pictures need no pauses and nobody to answer questions.
class NoPauser : public vantrel::Pauser {
 public:
  void Pause(std::chrono::milliseconds) override {}
};

class SilentNotifier : public vantrel::Notifier {
 public:
  void ShowMessage(const std::string& title, const std::string& text) override {
    std::fprintf(stderr, "ui_screenshots: %s: %s\n", title.c_str(), text.c_str());
  }
  bool Confirm(const std::string&, const std::string&) override { return false; }
  std::optional<std::string> ChooseOpenFile(const std::string&, const std::string&) override {
    return choice;
  }
  std::optional<std::string> choice;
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
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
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
  qunsetenv("VANTREL_DB");

  vantrel::sim::SimulatedInstrument instrument;
  vantrel::FixedPortLister ports({instrument.SlavePath()});
  vantrel::SystemClock clock;
  NoPauser pauser;
  SilentNotifier notifier;
  vantrel::CVantrelDlg window(pauser, clock, notifier, ports);
  window.resize(1000, 660);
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

  // And the measurement page: the instrument's stored results, then two results recorded with
  // their place and product; the last one stays as the live values.
  vantrel::CDlg2& measuring = *window.measurementPage();
  measuring.fromDeviceButton()->click();
  settle();
  const char* const samples[][2] = {{"Lab 2", "AI-95"}, {"Pier 4", "AI-92"}};
  for (const auto& [place, product] : samples) {
    instrument.TriggerResult();
    if (!WaitUntil([&] { return !instrument.ResultPending(); }, 5000) ||
        !WaitUntil([&] { return !window.DeviceOperationRunning(); }, 5000)) {
      std::fprintf(stderr, "ui_screenshots: the result was not polled\n");
      return 1;
    }
    measuring.placeCombo()->setEditText(QString::fromUtf8(place));
    measuring.productCombo()->setEditText(QString::fromUtf8(product));
    measuring.addButton()->click();
    settle();
  }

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
  window.close();
  return ok ? 0 : 1;
}
