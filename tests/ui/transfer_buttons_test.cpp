// The "Update tables" group of the settings page: "Upload" into backup_tbl.hex, "Download"
// of a chosen file after the operator's confirmation.

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "sim/simulated_instrument.h"
#include "ui/c_dlg1.h"
#include "ui_test_support.h"

namespace vantrel::test {
namespace {

// Runs in a scratch working directory, where "Upload" writes its file.
class InScratchDirectory {
 public:
  InScratchDirectory() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
  ~InScratchDirectory() { QDir::setCurrent(previous_); }
  std::string Path(const char* name) const {
    return dir_.filePath(QString::fromLatin1(name)).toStdString();
  }

 private:
  QTemporaryDir dir_;
  QString previous_;
};

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& l : lines) out << l << "\r\n";
}

TEST(TablesGroup, UploadWritesTheBackupFile) {
  InScratchDirectory scratch;
  sim::SimulatedInstrument instrument;
  ConnectedProgram program(instrument);
  CDlg1& page = *program.window->settingsPage();
  page.uploadButton()->click();
  Settle(*program.window);

  const std::vector<std::string> lines = Lines(scratch.Path("backup_tbl.hex"));
  ASSERT_GT(lines.size(), 30u);
  EXPECT_EQ(lines.front(), "Table0");
  // The directory rows of tables 0-27 follow the first header.
  const std::vector<std::string> directory = instrument.TableRows(0);
  ASSERT_GE(directory.size(), 28u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 29),
            std::vector<std::string>(directory.begin(), directory.begin() + 28));
  EXPECT_EQ(lines.back(), "FINISH  = 28 tables");
  EXPECT_EQ(page.tablesState()->text(), "OK");
  EXPECT_EQ(page.tablesProgress()->value(), 0);
  EXPECT_TRUE(program.notifier.messages.empty());
}

// A backup with one row changed, chosen and confirmed, goes into the instrument; cancelled,
// nothing is sent.
TEST(TablesGroup, DownloadAfterChoiceAndConfirmation) {
  InScratchDirectory scratch;
  sim::SimulatedInstrument instrument;
  ConnectedProgram program(instrument);
  CDlg1& page = *program.window->settingsPage();
  page.uploadButton()->click();
  Settle(*program.window);
  std::vector<std::string> lines = Lines(scratch.Path("backup_tbl.hex"));

  // The first row of the first table after the directory that has rows, its first digit changed.
  int table = 0;
  size_t at = 0;
  for (int t = 1; t < 28 && !table; ++t)
    if (!instrument.TableRows(t).empty()) table = t;
  ASSERT_NE(table, 0);
  for (size_t i = 0; i + 1 < lines.size() && !at; ++i)
    if (lines[i] == "Table" + std::to_string(table)) at = i + 1;
  ASSERT_NE(at, 0u);
  std::string changed = lines[at];
  changed[0] = changed[0] == '0' ? '1' : '0';
  lines[at] = changed;
  const std::string chosen = scratch.Path("changed.hex");
  WriteLines(chosen, lines);

  program.notifier.fileAnswers.push_back(chosen);
  page.tablesBrowseButton()->click();
  ASSERT_TRUE(page.downloadButton()->isEnabled());
  page.SetStateText("State");

  instrument.ClearLog();
  program.notifier.confirmAnswers.push_back(false);
  page.downloadButton()->click();
  Settle(*program.window);
  EXPECT_TRUE(instrument.RequestLog().empty());
  EXPECT_EQ(page.tablesState()->text(), "State");
  EXPECT_NE(instrument.TableRows(table)[0], changed);

  program.notifier.confirmAnswers.push_back(true);
  page.downloadButton()->click();
  Settle(*program.window);
  EXPECT_EQ(instrument.TableRows(table)[0], changed);
  EXPECT_EQ(page.tablesState()->text(), "OK");
  EXPECT_EQ(page.tablesProgress()->value(), 0);
  const Told question{"Attention!", "New tables \n" + chosen + "\n will write into device"};
  EXPECT_EQ(program.notifier.questions, (std::vector<Told>{question, question}));
  EXPECT_TRUE(program.notifier.messages.empty());
}

}  // namespace
}  // namespace vantrel::test
