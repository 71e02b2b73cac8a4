// The verdict label: the word is there for every outcome, the colours tell them apart, and
// the detail names the limits.
#include "ui/verdict_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <set>

namespace vantrel::ui {
namespace {

using quality::Outcome;

class VerdictView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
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
  r.par1 = 91.9f;
  r.par2 = 83.0f;
  VerdictLabel label;
  label.ShowVerdict(quality::JudgeResult(catalogue, "AI-92", 0, r));
  EXPECT_EQ(label.outcome(), Outcome::kFail);
  EXPECT_TRUE(label.text().contains("<b>FAIL</b>")) << label.text().toStdString();
  EXPECT_TRUE(label.text().contains("RON 91.9 &lt; 92.0 (GOST 32513)"))
      << label.text().toStdString();
  EXPECT_EQ(label.toolTip(), "fail: RON 91.9 < 92.0 (GOST 32513)");
  EXPECT_TRUE(label.styleSheet().contains(LookOf(Outcome::kFail).ground.name()));

  r.par1 = 92.0f;
  label.ShowVerdict(quality::JudgeResult(catalogue, "AI-92", 0, r));
  EXPECT_TRUE(label.text().contains("<b>PASS</b>"));
  EXPECT_TRUE(label.text().contains("RON 92.0, MON 83.0 (GOST 32513)"))
      << label.text().toStdString();

  label.ShowVerdict(quality::JudgeResult(catalogue, "Jet A-1", 0, r));
  EXPECT_TRUE(label.text().contains("NOT JUDGED"));
  EXPECT_TRUE(label.text().contains("no specification for &quot;Jet A-1&quot;"))
      << label.text().toStdString();

  label.Clear();
  EXPECT_TRUE(label.text().isEmpty());
  EXPECT_TRUE(label.styleSheet().isEmpty());
}

}  // namespace
}  // namespace vantrel::ui
