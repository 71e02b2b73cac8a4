// The settings page: its controls and their states, the lines it shows, and the operations
// behind its buttons.

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>
#include <thread>

#include "ui/c_dlg1.h"
#include "ui_test_support.h"

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

TEST(SettingsPage, FirmwareButtonsNeverEnabledDownloadAfterChoice) {
  Program program;
  CVantrelDlg& window = program.Start();
  CDlg1& page = *window.settingsPage();
  EXPECT_FALSE(page.firmwareBrowseButton()->isEnabled());
  EXPECT_FALSE(page.firmwareUpdateButton()->isEnabled());
  EXPECT_FALSE(page.downloadButton()->isEnabled());
  EXPECT_TRUE(page.uploadButton()->isEnabled());

  page.tablesBrowseButton()->click();  // cancelled
  EXPECT_FALSE(page.downloadButton()->isEnabled());
  EXPECT_TRUE(page.tableFileEdit()->text().isEmpty());

  program.notifier.fileAnswers.push_back("/tmp/tables/backup_tbl.hex");
  page.tablesBrowseButton()->click();
  EXPECT_TRUE(page.downloadButton()->isEnabled());
  EXPECT_EQ(page.tableFileEdit()->text(), "/tmp/tables/backup_tbl.hex");
  EXPECT_EQ(page.tableFilePath(), "/tmp/tables/backup_tbl.hex");
  ASSERT_EQ(program.notifier.fileFilters.size(), 2u);
  EXPECT_EQ(program.notifier.fileFilters[0], "Tbl (*.hex);;All files (*)");
  EXPECT_FALSE(page.firmwareBrowseButton()->isEnabled());
  EXPECT_FALSE(page.firmwareUpdateButton()->isEnabled());
}

TEST(SettingsPage, LinesItShows) {
  Program program;
  CDlg1& page = *program.Start().settingsPage();
  page.ShowPortCaption("/dev/ttyUSB3");
  EXPECT_EQ(page.portCaption()->text(), "COM-port -> /dev/ttyUSB3");
  page.ShowPortCaption("");
  EXPECT_EQ(page.portCaption()->text(), "COM-port --- ");

  page.ShowInfoString(5, "Name 7");
  page.ShowInfoString(6, "beyond");
  page.ShowInfoString(-1, "before");
  EXPECT_EQ(page.infoLine(5)->text(), "Name 7");
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(page.infoLine(i)->text().isEmpty()) << i;

  struct Case {
    int done, total, bar;
  };
  for (const Case c : {Case{50, 200, 25}, Case{3, 7, 42}, Case{7, 7, 100}, Case{0, 9, 0}, Case{5, 0, 0}}) {
    page.ShowTableProgress(c.done, c.total);
    EXPECT_EQ(page.tablesProgress()->value(), c.bar) << c.done << "/" << c.total;
  }
}

// Every operation that takes the device lock gives up after its wait when someone else
// holds it, says so, and sends nothing.
TEST(SettingsPage, LockHeldElsewhereSaysNoAnswer) {
  Program program;
  CVantrelDlg& window = program.Start();
  CDlg1& page = *window.settingsPage();
  std::mutex m;
  std::condition_variable cv;
  bool held = false, release = false;
  std::thread holder([&] {
    std::lock_guard lock(window.instrument().deviceLock());
    std::unique_lock l(m);
    held = true;
    cv.notify_all();
    cv.wait_for(l, 60s, [&] { return release; });
  });
  {
    std::unique_lock l(m);
    cv.wait_for(l, 10s, [&] { return held; });
  }
  for (QPushButton* button : {page.programInfoButton(), page.getTimeButton(), page.sinchroButton()}) {
    program.notifier.messages.clear();
    button->click();
    EXPECT_EQ(program.notifier.messages, (std::vector<Told>{{"Warning", "No answer from device"}}))
        << button->text().toStdString();
  }
  {
    std::lock_guard l(m);
    release = true;
  }
  cv.notify_all();
  holder.join();
}

}  // namespace
}  // namespace vantrel::test
