// The built-in manual: the help page's "Help" without a compiled help file and F1 open it;
// every picture and section link of both manuals resolves; the buttons have tool tips.

#include "ui/help_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

#include "ui/c_dlg1.h"
#include "ui/c_dlg2.h"
#include "ui/c_dlg_help.h"
#include "ui/link_button.h"
#include "ui_test_support.h"

namespace vantrel::test {
namespace {

HelpWindow* OpenManual(QWidget& window) { return window.findChild<HelpWindow*>(); }

TEST(Manual, HelpWithoutTheCompiledFileAndF1OpenTheManual) {
  UrlRecorder desktop({"file"});
  ScratchFolder dir;
  ASSERT_TRUE(dir.Entered());
  Program program;
  CVantrelDlg& window = program.Start();
  EXPECT_EQ(OpenManual(window), nullptr);

  QTest::mouseClick(window.helpPage()->helpLink(), Qt::LeftButton);
  HelpWindow* manual = OpenManual(window);
  ASSERT_NE(manual, nullptr);
  EXPECT_TRUE(manual->isVisible());
  EXPECT_TRUE(desktop.opened.empty());
  EXPECT_TRUE(manual->browser()->toPlainText().contains("Connecting the instrument"));
  EXPECT_TRUE(program.notifier.messages.empty());

  // F1 brings back the same window, once closed.
  manual->close();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(window.measurementPage(), Qt::Key_F1);
  EXPECT_EQ(OpenManual(window), manual);
  EXPECT_TRUE(manual->isVisible());
}

// Every picture a manual shows is in the resources and every section link has its anchor.
TEST(Manual, PicturesAndSectionLinksOfBothManualsResolve) {
  for (const char* name : {":/manual/manual_en.html", ":/manual/manual_ru.html"}) {
    SCOPED_TRACE(name);
    QFile file(QString::fromLatin1(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    int pictures = 0;
    for (const auto& m : QRegularExpression(R"re(<img src="([^"]+)")re").globalMatch(html)) {
      ++pictures;
      EXPECT_TRUE(QFile::exists(":/manual/" + m.captured(1))) << m.captured(1).toStdString();
    }
    EXPECT_GE(pictures, 2);
    int links = 0;
    for (const auto& m : QRegularExpression(R"re(<a href="#([^"]+)")re").globalMatch(html)) {
      ++links;
      EXPECT_TRUE(html.contains("<a name=\"" + m.captured(1) + "\">"))
          << m.captured(1).toStdString();
    }
    EXPECT_GE(links, 12);  // the contents at least
  }

  // The browser draws the pictures it is given.
  HelpWindow manual;
  manual.ShowManual(QStringLiteral("measure"));
  const QVariant picture = manual.browser()->document()->resource(
      QTextDocument::ImageResource, QUrl(QStringLiteral("measuring.png")));
  EXPECT_TRUE(picture.isValid());
}

TEST(ToolTips, EveryButtonOfThePagesSaysWhatItDoes) {
  Program program;
  CVantrelDlg& window = program.Start();
  std::vector<QWidget*> pages = {window.measurementPage(), window.settingsPage(),
                                 window.helpPage()};
  for (QWidget* page : pages) {
    for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
      if (!b->isVisibleTo(page)) continue;
      EXPECT_FALSE(b->toolTip().isEmpty()) << b->text().toStdString();
    }
  }
}

}  // namespace
}  // namespace vantrel::test
