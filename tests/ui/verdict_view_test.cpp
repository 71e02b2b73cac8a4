// The verdict label: the word is there for every outcome, the colours tell them apart, and
// the detail names the limits.
#include "ui/verdict_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <set>

#include "run_process.h"
#include "test_files.h"
#include "ui/correction_log_model.h"
#include "ui/protocol_export.h"

namespace vantrel::ui {
namespace {

using quality::Outcome;

// Widgets need a QApplication and a process may hold only one at a time, so the suite shares one
// instead of building it per test.
class VerdictView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QApplication refers to argc and argv for its whole life, long after this
    // function returns.
    static int argc = 1;
    static char name[] = "verdict_view_test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  static QApplication* app_;
};
QApplication* VerdictView::app_ = nullptr;

TEST_F(VerdictView, EveryOutcomeHasItsWordAndColour) {
  // A set drops duplicates, so four entries at the end prove that no two outcomes share a ground
  // colour. A further outcome has to be added to both the list and the count.
  std::set<QRgb> grounds;
  for (Outcome o : {Outcome::kPass, Outcome::kBorderline, Outcome::kFail, Outcome::kNotJudged}) {
    const VerdictLook look = LookOf(o);
    EXPECT_FALSE(look.word.isEmpty());
    EXPECT_NE(look.ground, look.ink);
    grounds.insert(look.ground.rgb());
  }
  EXPECT_EQ(grounds.size(), 4u);
}

TEST_F(VerdictView, ShowsTheLiveResultsVerdict) {
  const quality::ProductCatalogue catalogue = quality::DefaultCatalogue();
  MeasurementRecord r;
  // Just under the RON limit of 92.0, while MON raises no complaint: one value out of limits is
  // enough to fail the result.
  r.par1 = 91.9f;
  r.par2 = 83.0f;
  VerdictLabel label;
  label.ShowVerdict(quality::JudgeResult(catalogue, "AI-92", 0, r));
  EXPECT_EQ(label.outcome(), Outcome::kFail);
  EXPECT_TRUE(label.text().contains("<b>FAIL</b>")) << label.text().toStdString();
  // The label holds rich text, so the "<" of the message must arrive escaped; the tool tip below
  // is compared with the plain character.
  EXPECT_TRUE(label.text().contains("RON 91.9 &lt; 92.0 (GOST 32513)"))
      << label.text().toStdString();
  EXPECT_EQ(label.toolTip(), "fail: RON 91.9 < 92.0 (GOST 32513)");
  EXPECT_TRUE(label.styleSheet().contains(LookOf(Outcome::kFail).ground.name()));

  // Exactly on the limit passes, so the minimum is inclusive. Reusing the label also shows that a
  // new verdict replaces the old text.
  r.par1 = 92.0f;
  label.ShowVerdict(quality::JudgeResult(catalogue, "AI-92", 0, r));
  EXPECT_TRUE(label.text().contains("<b>PASS</b>"));
  EXPECT_TRUE(label.text().contains("RON 92.0, MON 83.0 (GOST 32513)"))
      << label.text().toStdString();

  // A product the catalogue does not know is reported as not judged, with the reason, and not as a
  // failure. Its quotes are escaped too.
  label.ShowVerdict(quality::JudgeResult(catalogue, "Jet A-1", 0, r));
  EXPECT_TRUE(label.text().contains("NOT JUDGED"));
  EXPECT_TRUE(label.text().contains("no specification for &quot;Jet A-1&quot;"))
      << label.text().toStdString();

  // Clearing must drop the style sheet as well, or the last verdict's colour would stay behind an
  // empty label.
  label.Clear();
  EXPECT_TRUE(label.text().isEmpty());
  EXPECT_TRUE(label.styleSheet().isEmpty());
}

TEST_F(VerdictView, CorrectionLogTable) {
  history::CorrectionRecord set;
  set.time = "2026-12-18 09:05:07";
  set.instrumentId = "H:Rivelgon FX-20 SN 04173";
  set.serial = "04173";
  set.modeCode = 1;
  set.modeName = "Octane1";
  set.action = "Set";
  // Widened from a float this is about 0.800000012, so the "0.80" expected below also checks the
  // rounding to two decimals.
  set.afterFirst = static_cast<double>(0.8f);
  set.afterSecond = -0.25;
  set.operatorName = "\u0418\u0440\u0438\u043D\u0430";
  CorrectionLogModel model;
  model.SetRecords({set});
  ASSERT_EQ(model.rowCount(), 1);
  ASSERT_EQ(model.columnCount(), CorrectionLogModel::kColumnCount);
  // Reads the single row through toString(), so a cell without a value compares equal to "".
  auto cell = [&](int column, int role = Qt::DisplayRole) {
    return model.data(model.index(0, column), role).toString();
  };
  EXPECT_EQ(cell(CorrectionLogModel::kTime), "2026-12-18 09:05:07");
  EXPECT_EQ(cell(CorrectionLogModel::kInstrument), "04173");
  EXPECT_EQ(cell(CorrectionLogModel::kInstrument, Qt::ToolTipRole), "H:Rivelgon FX-20 SN 04173");
  EXPECT_EQ(cell(CorrectionLogModel::kMode), "Octane1");
  EXPECT_EQ(cell(CorrectionLogModel::kAction), "Set");
  EXPECT_EQ(cell(CorrectionLogModel::kBeforeFirst), "");  // the row was not read first
  EXPECT_EQ(cell(CorrectionLogModel::kAfterFirst), "0.80");
  EXPECT_EQ(cell(CorrectionLogModel::kAfterSecond), "-0.25");
  EXPECT_EQ(cell(CorrectionLogModel::kOperator), "\u0418\u0440\u0438\u043D\u0430");
  EXPECT_EQ(model.headerData(CorrectionLogModel::kAfterFirst, Qt::Horizontal).toString(),
            "After 1");
}

// A protocol covers one sample: a and b share an identifier and may go together, while other and
// none each break that rule in their own way.
TEST_F(VerdictView, ProtocolOfTheSelectedSample) {
  history::HistoryEntry a;
  a.sampleId = "S-1";
  a.modeCode = 0;
  a.product = "AI-92";
  a.par1 = 92.4;
  a.par2 = 83.2;
  a.instrumentTime = "2026-12-18 10:42:00";
  history::HistoryEntry b = a;
  b.par1 = 92.6;
  history::HistoryEntry other = a;
  other.sampleId = "S-2";
  history::HistoryEntry none = a;
  none.sampleId.clear();

  EXPECT_EQ(SampleOfSelection({a, b}).sampleId, "S-1");
  EXPECT_TRUE(SampleOfSelection({a, b}).error.isEmpty());
  EXPECT_FALSE(SampleOfSelection({}).error.isEmpty());
  // On a mixed selection the identifier stays empty and the error is set, so a caller can test
  // either.
  EXPECT_TRUE(SampleOfSelection({a, other}).sampleId.empty());
  EXPECT_FALSE(SampleOfSelection({a, other}).error.isEmpty());
  EXPECT_FALSE(SampleOfSelection({a, none}).error.isEmpty());
  // The slash, the colon and both quotes each become an underscore, while spaces stay.
  EXPECT_EQ(SuggestedProtocolFile("42/2026: \"A\""), "Protocol 42_2026_ _A_.pdf");

  const test::TempDir scratch;
  const std::string dir = scratch.Path();
  const QString path = QString::fromStdString(dir + "/p.pdf");
  QString error;
  report::ProtocolHeader header;
  header.organisationName = "Lab";
  ASSERT_TRUE(ExportProtocol({a, b}, quality::DefaultCatalogue(), header, path, &error))
      << error.toStdString();
  // The final "-" makes pdftotext write to standard output, where the test can search the text.
  const auto text = test::RunProcess({"/usr/bin/pdftotext", path.toStdString(), "-"});
  // The mean of 92.4 and 92.6 over two results, which shows that both entries went into the
  // protocol.
  EXPECT_NE(text.out.find("92.5 (n = 2)"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("pass"), std::string::npos);
  // The export does not create a missing folder: it returns false, and the error text names the
  // path.
  EXPECT_FALSE(ExportProtocol({a}, quality::DefaultCatalogue(), header,
                              QString::fromStdString(dir + "/missing/p.pdf"), &error));
  EXPECT_TRUE(error.contains("missing")) << error.toStdString();
}

}  // namespace
}  // namespace vantrel::ui
