// The window on a 1366x768 screen (run once at scale 1 and once with QT_SCALE_FACTOR=1.5, see
// CMakeLists.txt), in English and in Russian: the window's frame inside the screen's free
// area, every control shown inside its parent (nothing cut off), and at scale 1 every page
// without scrolling, the measuring page with at least five rows of the results list in view.

#include "ui/window_fit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTranslator>
#include <QTreeWidget>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "sim/simulated_instrument.h"
#include "ui/c_dlg1.h"
#include "ui/c_dlg2.h"
#include "ui/live_chart.h"
#include "ui/remembered_state.h"
#include "ui/resources.h"
#include "ui/user_settings.h"
#include "ui_test_support.h"

namespace vantrel::test {
namespace {

// Every window of this program is on the screen the file describes.
const bool kOnTheScreen = [] {
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VANTREL_FIT_SCREEN);
  return true;
}();

// The window's texts in a language while it lives ("en": the source texts).
class Speaking {
 public:
  explicit Speaking(const QString& language) {
    InitUiResources();
    if (language == QLatin1String("en")) return;
    loaded_ = translator_.load(QStringLiteral(":/i18n/vantrel_") + language + ".qm") &&
              QCoreApplication::installTranslator(&translator_);
  }
  ~Speaking() { QCoreApplication::removeTranslator(&translator_); }
  Speaking(const Speaking&) = delete;
  Speaking& operator=(const Speaking&) = delete;
  bool Loaded(const QString& language) const { return loaded_ || language == QLatin1String("en"); }

 private:
  QTranslator translator_;
  bool loaded_ = false;
};

QString Name(const QWidget* w) {
  QString name = QString::fromLatin1(w->metaObject()->className());
  if (!w->objectName().isEmpty()) name += " " + w->objectName();
  if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
    name += " \"" + b->text() + "\"";
  return name;
}

// A scroll area's viewport: what is under it may lie beyond it and is scrolled to.
bool ScrollsItsChildren(const QWidget* w) {
  const auto* area =
      w->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(w->parentWidget()) : nullptr;
  return area && area->viewport() == w;
}

// The shown controls of the window that reach beyond their parent.
std::vector<std::string> CutOff(const QWidget& window) {
  std::vector<std::string> cut;
  for (const QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->isVisible() || w->isWindow() || ScrollsItsChildren(w->parentWidget())) continue;
    const QRect inside = w->parentWidget()->rect();
    if (!inside.contains(w->geometry()))
      cut.push_back(QStringLiteral("%1 at %2,%3 %4x%5 in %6 of %7x%8")
                        .arg(Name(w))
                        .arg(w->x())
                        .arg(w->y())
                        .arg(w->width())
                        .arg(w->height())
                        .arg(Name(w->parentWidget()))
                        .arg(inside.width())
                        .arg(inside.height())
                        .toStdString());
  }
  return cut;
}

// The shown labels whose text is taller than the label (a wrapped text cut off below).
std::vector<std::string> Squeezed(const QWidget& window) {
  std::vector<std::string> squeezed;
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    if (!label->isVisible() || !label->wordWrap() || label->text().isEmpty()) continue;
    const int needed = label->heightForWidth(label->width());
    if (label->height() < needed)
      squeezed.push_back(QStringLiteral("%1 \"%2\" %3 high of %4")
                             .arg(Name(label), label->text().left(40))
                             .arg(label->height())
                             .arg(needed)
                             .toStdString());
  }
  return squeezed;
}

// How the scroll areas of the shown page would have to be scrolled to see all of it ("across",
// "down"); the mode tree's column scrolls by itself.
std::vector<std::string> Scrolled(const QWidget& page) {
  std::vector<std::string> scrolled;
  std::vector<const QScrollArea*> areas;
  if (const auto* area = qobject_cast<const QScrollArea*>(&page)) areas.push_back(area);
  for (const QScrollArea* area : page.findChildren<QScrollArea*>()) areas.push_back(area);
  for (const QScrollArea* area : areas) {
    if (!area->isVisible()) continue;
    if (area->horizontalScrollBar()->maximum() > 0)
      scrolled.push_back(Name(area).toStdString() + " across");
    if (area->verticalScrollBar()->maximum() > 0 &&
        area->objectName() != QLatin1String("modeTreeScroll"))
      scrolled.push_back(Name(area).toStdString() + " down");
  }
  return scrolled;
}

std::vector<std::string> Across(const std::vector<std::string>& scrolled) {
  std::vector<std::string> across;
  for (const std::string& s : scrolled)
    if (s.ends_with(" across")) across.push_back(s);
  return across;
}

// The texts the live chart shows (axis labels, the legend's names).
std::vector<QString> ChartTexts(const LiveChart& chart) {
  std::vector<QString> texts;
  for (const QGraphicsItem* item : chart.scene()->items())
    if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
        text && text->isVisible() && !text->toPlainText().isEmpty())
      texts.push_back(text->toPlainText());
  return texts;
}

bool FullScale() { return QGuiApplication::primaryScreen()->devicePixelRatio() == 1.0; }

// The window's layout after a tab became the current one.
void Settled(QWidget& window) {
  QApplication::sendPostedEvents();
  window.layout()->activate();
  RunEvents(std::chrono::milliseconds(50));
}

class WindowFit : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.Entered()); }

 private:
  ScratchFolder folder_;
};

TEST_P(WindowFit, EveryPageFitsTheScreen) {
  ASSERT_TRUE(kOnTheScreen);
  const QString language = QString::fromLatin1(GetParam());
  Speaking speaking(language);
  ASSERT_TRUE(speaking.Loaded(language));
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram program(instrument);
  CVantrelDlg& window = *program.window;
  // A filled results list, as after "Items from dev.", and three results in the live chart.
  CDlg2& page = *window.measurementPage();
  page.fromDeviceButton()->click();
  ASSERT_TRUE(Settle(window));
  // The first mode, "Octane" in either language.
  ASSERT_GT(page.modeTree()->topLevelItemCount(), 0);
  page.modeTree()->setCurrentItem(page.modeTree()->topLevelItem(0));
  ASSERT_TRUE(Settle(window));
  for (float ron : {95.1f, 95.4f, 95.2f})
    ASSERT_TRUE(ShowResult(instrument, page, Values(ron - 75.0f, ron, ron - 10.0f)));

  const QRect screen = window.screen()->availableGeometry();
  ASSERT_EQ(screen.size(), FullScale() ? QSize(1366, 768) : QSize(911, 512));
  for (int tab = 0; tab < window.tabs()->count(); ++tab) {
    window.tabs()->setCurrentIndex(tab);
    Settled(window);
    SCOPED_TRACE(window.tabs()->tabText(tab).toStdString());
    EXPECT_TRUE(screen.contains(window.frameGeometry()))
        << "frame " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    EXPECT_EQ(CutOff(window), std::vector<std::string>());
    EXPECT_EQ(Squeezed(window), std::vector<std::string>());
    // Nothing is cut off on the right: no page has to be scrolled across, the settings page
    // not even at the larger scale.
    const QWidget& shown = *window.tabs()->currentWidget();
    if (FullScale() || &shown == window.settingsPage()) {
      EXPECT_EQ(Across(Scrolled(shown)), std::vector<std::string>());
    }
  }
  // The live chart's axes read as numbers, not "...".
  window.tabs()->setCurrentIndex(0);
  Settled(window);
  const LiveChart& chart = *page.findChild<LiveChart*>();
  std::vector<QString> numbers;
  for (const QString& text : ChartTexts(chart)) {
    EXPECT_FALSE(text.endsWith(QLatin1String("..."))) << text.toStdString();
    bool number = false;
    text.toDouble(&number);
    if (number && std::find(numbers.begin(), numbers.end(), text) == numbers.end())
      numbers.push_back(text);
  }
  EXPECT_GE(numbers.size(), 6u);  // three or more on each of the two value axes
  if (!FullScale()) return;

  // The values, the Control and Save boxes and five rows of the list in view at once, and the
  // whole settings page, also where a desktop's panel takes 40 pixels of the screen's height.
  const int opened = window.height();
  for (int panel : {0, 40}) {
    SCOPED_TRACE(panel);
    window.resize(window.width(), opened - panel);
    for (int tab : {1, 0}) {  // the settings page, then the measuring page
      window.tabs()->setCurrentIndex(tab);
      Settled(window);
      SCOPED_TRACE(window.tabs()->tabText(tab).toStdString());
      EXPECT_EQ(Scrolled(*window.tabs()->currentWidget()), std::vector<std::string>());
    }
    const QTableView* list = window.measurementPage()->resultsView();
    EXPECT_GE(list->viewport()->height(), 5 * list->verticalHeader()->defaultSectionSize());
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowFit, ::testing::Values("en", "ru"));

// A geometry remembered on a larger screen (the window once opened 1470x1020 here) comes back
// inside this one, its title bar in view.
TEST(WindowPlacement, ARememberedLargerWindowComesBackInsideTheScreen) {
  ASSERT_TRUE(kOnTheScreen);
  ScratchFolder folder;
  ASSERT_TRUE(folder.Entered());
  std::unique_ptr<UserSettings> settings = UserSettings::InMemory();
  {
    Program before;
    before.Start();
    before.window->setMinimumSize(1470, 1020);
    before.window->setGeometry(-40, -60, 1470, 1020);
    settings->setWindowGeometry(before.window->saveGeometry());
  }
  Program after;
  WindowOptions options;
  options.settings = settings.get();
  after.window = std::make_unique<CVantrelDlg>(after.pauser, after.clock, after.notifier,
                                               after.ports, options);
  RememberWindowState(*after.window, *settings);
  after.window->show();
  const QRect screen = after.window->screen()->availableGeometry();
  EXPECT_TRUE(WaitUntil([&] { return screen.contains(after.window->frameGeometry()); }))
      << after.window->frameGeometry().x() << "," << after.window->frameGeometry().y() << " "
      << after.window->frameGeometry().width() << "x" << after.window->frameGeometry().height();
}

// Where a window's frame goes on a screen whose free area is 0,30 1366x700.
TEST(WindowPlacement, AFrameIsKeptInsideTheFreeArea) {
  const QRect area(0, 30, 1366, 700);
  const struct {
    const char* name;
    QRect frame;
    QSize minimum;
    QRect kept;
  } cases[] = {
      {"inside stays", QRect(100, 80, 900, 600), QSize(300, 200), QRect(100, 80, 900, 600)},
      {"above comes down", QRect(100, 0, 900, 600), QSize(300, 200), QRect(100, 30, 900, 600)},
      {"beyond the right comes in", QRect(900, 80, 900, 600), QSize(300, 200),
       QRect(466, 80, 900, 600)},
      {"too large shrinks", QRect(-40, -60, 1470, 1020), QSize(300, 200), QRect(0, 30, 1366, 700)},
      {"larger than its minimum allows keeps the top left", QRect(200, 100, 1500, 800),
       QSize(1400, 750), QRect(0, 30, 1400, 750)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeptInside(c.frame, c.minimum, area), c.kept);
  }
}

}  // namespace
}  // namespace vantrel::test
