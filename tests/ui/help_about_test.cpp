// The help page and the About box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "ui/about_dlg.h"
#include "ui/build_info.h"
#include "ui/c_dlg_help.h"
#include "ui/link_button.h"
#include "ui_test_support.h"

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

// Clicks the links of the help page and opens the About box, then checks what the user sees and
// which addresses would go to the desktop. UrlRecorder collects the opened addresses for the
// schemes it is given, so the link tests can compare them with the expected ones. The tests share
// no widgets; each builds its own program or page.
TEST(HelpPage, HelpLinkOpensTheFileOfTheWorkingDirectoryOnlyWhenThere) {
  UrlRecorder desktop({"file"});
  Program program;
  CDlg_Help_& page = *program.Start().helpPage();
  EXPECT_EQ(page.title()->text(), "Express-analysis laboratory of oil products quality");
  // Entered only after the program has started: the link has to look in the working directory as
  // it is at the click.
  ScratchFolder dir;
  ASSERT_TRUE(dir.Entered());

  QTest::mouseClick(page.helpLink(), Qt::LeftButton);
  EXPECT_TRUE(desktop.opened.empty());
  EXPECT_TRUE(program.notifier.messages.empty());

  QFile file(dir.filePath("marlocken.chm"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // An empty file is enough, since the link goes by its presence and not by its content.
  QTest::mouseClick(page.helpLink(), Qt::LeftButton);
  ASSERT_EQ(desktop.opened.size(), 1u);
  EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
}

TEST(HelpPage, SiteLinksShowTheirAddressOrHide) {
  UrlRecorder desktop({"https", "http"});
  CDlg_Help_ page("https://one.example/", "");
  // A child widget counts as visible only once its window is shown, so without this call the
  // checks for hidden links would prove nothing.
  page.show();
  EXPECT_TRUE(page.siteLink1()->isVisible());
  EXPECT_EQ(page.siteLink1()->text(), "https://one.example/");
  EXPECT_FALSE(page.siteLink2()->isVisible());
  QTest::mouseClick(page.siteLink1(), Qt::LeftButton);
  ASSERT_EQ(desktop.opened.size(), 1u);
  EXPECT_EQ(desktop.opened[0], QUrl("https://one.example/"));

  CDlg_Help_ none("", "");
  none.show();
  EXPECT_FALSE(none.siteLink1()->isVisible());
  EXPECT_FALSE(none.siteLink2()->isVisible());
}

// Opened twice from the window; each time it shows the same texts and Escape closes it.
TEST(AboutBox, OpensTwiceClosesWithEscape) {
  Program program;
  CVantrelDlg& window = program.Start();
  for (int round = 0; round < 2; ++round) {
    QStringList seen;
    bool closed = false;
    // OpenAboutBox() returns only when the box is closed, so the reading and the key press are
    // queued first and run in the box's own event loop.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
      if (!box) return;
      seen << box->windowTitle() << box->versionLine()->text() << box->buildLine()->text();
      QTest::keyClick(box, Qt::Key_Escape);
      closed = true;
    });
    // Should Escape not close it, this ends the box and the test fails below.
    QTimer::singleShot(10000, [] {
      if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) box->reject();
    });
    window.OpenAboutBox();
    EXPECT_TRUE(closed) << round;
    // The same release as the title bar and the package.
    EXPECT_EQ(seen, (QStringList{"About Vantrel", "Vantrel Version 1.2", BuildLine()})) << round;
    EXPECT_EQ(window.windowTitle(), "Fenmark(ver 1.2)");
    EXPECT_TRUE(BuildLine().startsWith("Build " + QString::fromLatin1(build::kVersion)));
  }
}

}  // namespace
}  // namespace vantrel::test
