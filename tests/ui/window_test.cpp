// The main window: caption, tabs, indicator, discovery, polling, keys and closing.

#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "pty_peer.h"
#include "ui/c_dlg1.h"
#include "ui_test_support.h"

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

TEST(MainWindow, ShowsCaptionTabsAndAboutEntry) {
  Program program;
  CVantrelDlg& window = program.Start();
  EXPECT_EQ(window.windowTitle(), "Fenmark(ver 1.2)");
  EXPECT_FALSE(window.windowIcon().isNull());
  QTabWidget* tabs = window.tabs();
  ASSERT_EQ(tabs->count(), 3);
  const char* texts[] = {"Measuring", "Settings", "?"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tabs->tabText(i), texts[i]);
    EXPECT_FALSE(tabs->tabIcon(i).pixmap(40, 40).isNull()) << i;
  }
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_TRUE(tabs->widget(0)->isVisible());
  EXPECT_FALSE(tabs->widget(1)->isVisible());
  QStringList entries;
  for (QAction* menu : window.menuBar()->actions())
    for (QAction* a : menu->menu()->actions()) entries << a->text();
  EXPECT_TRUE(entries.contains("&About Vantrel...")) << entries.join('|').toStdString();
  EXPECT_GT(window.TimerId(), 0);
  EXPECT_EQ(window.DeviceType(), kTypeUnknown);
}

// No instrument: offline, discovery again on every tick, and nothing said to the operator,
// whether there is no candidate at all or one that opens and never answers.
TEST(MainWindow, StaysOfflineQuietlyWithoutInstrument) {
  for (bool silentCandidate : {false, true}) {
    SCOPED_TRACE(silentCandidate ? "silent candidate" : "no candidate");
    PtyPeer silent;
    Program program(silentCandidate ? std::vector<std::string>{silent.SlavePath()} : std::vector<std::string>{});
    CVantrelDlg& window = program.Start();
    if (silentCandidate) {
      // Identification is retried round after round.
      EXPECT_TRUE(WaitUntil([&] { return silent.RequestCount() >= 5; }));
    } else {
      RunEvents(700ms);
    }
    EXPECT_FALSE(window.IndicatorOnline());
    EXPECT_FALSE(window.instrument().connected());
    EXPECT_TRUE(program.notifier.messages.empty());
    EXPECT_EQ(window.settingsPage()->portCaption()->text(), "COM-port");
  }
}

TEST(MainWindow, EnterKeepsItOpenEscapeClosesIt) {
  Program program;
  CVantrelDlg& window = program.Start();
  QTest::keyClick(&window, Qt::Key_Return);
  QTest::keyClick(&window, Qt::Key_Enter);
  EXPECT_TRUE(window.isVisible());
  EXPECT_GT(window.TimerId(), 0);
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.TimerId(), 0);
}

}  // namespace
}  // namespace vantrel::test
