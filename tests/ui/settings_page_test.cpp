// The settings page: its controls and their states, the lines it shows, and the operations
// behind its buttons.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <future>
#include <mutex>

#include "device/text_codec.h"
#include "session/session.h"
#include "sim/simulated_instrument.h"
#include "ui/c_dlg1.h"
#include "ui/c_dlg2.h"
#include "ui/device_operations.h"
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
  for (const Case c :
       {Case{50, 200, 25}, Case{3, 7, 42}, Case{7, 7, 100}, Case{0, 9, 0}, Case{5, 0, 0}}) {
    page.ShowTableProgress(c.done, c.total);
    EXPECT_EQ(page.tablesProgress()->value(), c.bar) << c.done << "/" << c.total;
  }
}

std::vector<std::string> InfoLines(CDlg1& page) {
  std::vector<std::string> lines;
  for (int i = 0; i < kInfoStringCount; ++i)
    lines.push_back(page.infoLine(i)->text().toStdString());
  return lines;
}

std::vector<std::string> Decoded(const sim::InfoStrings& strings) {
  std::vector<std::string> lines;
  for (const std::string& s : strings) lines.push_back(Cp1251ToUtf8(s));
  return lines;
}

const std::vector<std::string> kInfoRequests = {":020000", ":020001", ":020002",
                                                ":020003", ":020004", ":020005"};

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// "Prg.Info" with the boot loader running: one switch, its pauses, the application's strings.
TEST(SettingsPage, ProgramInfoLeavesTheBootLoader) {
  sim::SimulatedInstrument instrument;
  ConnectedProgram program(instrument);
  CDlg1& page = *program.window->settingsPage();
  instrument.SetBootLoader(true);
  page.programInfoButton()->click();
  Settle(*program.window);
  EXPECT_EQ(RequestsWithoutPolls(instrument), Joined({{":020000", ":0102"}, kInfoRequests}));
  EXPECT_EQ(program.pauser.Taken(), (std::vector<int>{2000, 1000}));
  EXPECT_EQ(InfoLines(page), Decoded(sim::DefaultApplicationInfo()));
  EXPECT_FALSE(instrument.IsBootLoader());
}

// "Boot Info" with the application running: into the boot loader, its strings, back out.
TEST(SettingsPage, BootInfoVisitsTheBootLoader) {
  sim::SimulatedInstrument instrument;
  ConnectedProgram program(instrument);
  CDlg1& page = *program.window->settingsPage();
  page.bootInfoButton()->click();
  Settle(*program.window);
  EXPECT_EQ(RequestsWithoutPolls(instrument),
            Joined({{":020000", ":0102"}, kInfoRequests, {":020000", ":0102"}}));
  EXPECT_EQ(program.pauser.Taken(), (std::vector<int>{300, 300, 2000}));
  EXPECT_EQ(InfoLines(page), Decoded(sim::DefaultBootInfo()));
  EXPECT_FALSE(instrument.IsBootLoader());
}

// "Sinchro" sends the PC's time; "Get Time" then shows the instrument's clock.
TEST(SettingsPage, SinchroThenGetTime) {
  sim::SimulatedInstrument instrument;
  ConnectedProgram program(instrument);
  CDlg1& page = *program.window->settingsPage();
  page.sinchroButton()->click();
  Settle(*program.window);
  EXPECT_EQ(RequestsWithoutPolls(instrument), (std::vector<std::string>{":081020141028140509"}));
  page.getTimeButton()->click();
  Settle(*program.window);
  // The instrument's clock runs on from the time set; the minute may have turned meanwhile.
  const QString shown = page.clockDisplay()->text();
  EXPECT_TRUE(shown == "2014 10 28 14:05" || shown == "2014 10 28 14:06") << shown.toStdString();
  EXPECT_TRUE(program.notifier.messages.empty());
}

TEST(SettingsPage, GetTimeWithoutAnswerShowsOnlySeparators) {
  sim::SimulatedInstrument instrument;
  ConnectedProgram program(instrument);
  CDlg1& page = *program.window->settingsPage();
  instrument.SetSilent(true);
  page.getTimeButton()->click();
  Settle(*program.window);
  EXPECT_EQ(page.clockDisplay()->text(), "   :");
}

// Every operation that takes the device lock gives up after its wait when someone else
// holds it, says so, and sends nothing.
TEST(SettingsPage, LockHeldElsewhereSaysNoAnswer) {
  sim::SimulatedInstrument instrument;
  ConnectedProgram program(instrument);
  CVantrelDlg& window = *program.window;
  CDlg1& page = *window.settingsPage();
  HeldElsewhere busy(window.instrument().deviceLock());
  // A poll that had the lock before it was taken here may have gone out; nothing after it.
  const size_t sentBefore = instrument.RequestLog().size();
  program.notifier.fileAnswers.push_back("/tmp/backup_tbl.hex");
  page.tablesBrowseButton()->click();
  program.notifier.confirmAnswers.push_back(true);
  for (QPushButton* button : {page.programInfoButton(), page.getTimeButton(), page.sinchroButton(),
                              page.uploadButton(), page.downloadButton()}) {
    program.notifier.messages.clear();
    button->click();
    Settle(*program.window);
    EXPECT_EQ(program.notifier.messages, (std::vector<Told>{{"Warning", "No answer from device"}}))
        << button->text().toStdString();
  }
  EXPECT_EQ(RequestsWithoutPolls(instrument), std::vector<std::string>{});
  EXPECT_EQ(instrument.RequestLog().size(), sentBefore);
}

// The pages follow the session themselves, with no window: an operator's job rests their
// device controls until it has ended, and a found port is named and taken up.
TEST(PagesOnASession, WithoutAWindowTheyHearTheJobsAndTheConnection) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  RecordingPauser pauser;
  FixedClock clock{SampleTime()};
  RecordingSink messages;
  QObject owner;
  Session session(pauser, clock, messages, PostThrough(&owner));
  CDlg1 settings(session);
  CDlg2 page(session, clock, messages);

  std::promise<void> release;
  DeviceJob job;
  job.title = QStringLiteral("Waiting");
  job.work = [released = release.get_future().share()](const std::atomic<bool>&) {
    released.wait_for(std::chrono::seconds(60));
  };
  RunDeviceJob(session, std::move(job));
  EXPECT_TRUE(WaitUntil(
      [&] { return !settings.uploadButton()->isEnabled() && !page.addButton()->isEnabled(); }));
  release.set_value();
  ASSERT_TRUE(Settle(session));
  EXPECT_TRUE(settings.uploadButton()->isEnabled());
  EXPECT_TRUE(page.addButton()->isEnabled());

  Session::Events found;
  found.discoveryRoundEnded = [&session] {
    std::lock_guard lock(session.instrument().deviceLock());
    if (auto port = session.discovery().TakeFound()) session.Connect(std::move(port));
  };
  session.Subscribe(std::move(found));
  ASSERT_TRUE(session.discovery().StartRound({instrument.SlavePath()}));
  EXPECT_TRUE(WaitUntil([&] {
    return settings.portCaption()->text().toStdString() == "COM-port -> " + instrument.SlavePath();
  }));
  EXPECT_EQ(session.connection(), 1);
  EXPECT_TRUE(page.state().attached);
  EXPECT_TRUE(Settle(session));
  session.Shutdown();
}

}  // namespace
}  // namespace vantrel::test
