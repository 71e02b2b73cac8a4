#pragma once
// The verdict of the live result beside the values: a word on a coloured ground (the word
// says it, the colour only helps), the detail below it and the whole text as the tooltip.

#include <QColor>
#include <QLabel>
#include <QString>

#include "quality/verdict.h"

namespace vantrel::ui {

struct VerdictLook {
  QString word;  // "PASS", "BORDERLINE", "FAIL", "NOT JUDGED"
  QColor ground;
  QColor ink;
};
VerdictLook LookOf(quality::Outcome outcome);

// The line under the word: the limits that failed or are close, or why nothing was judged.
QString VerdictDetail(const quality::Verdict& verdict);

class VerdictLabel : public QLabel {
 public:
  explicit VerdictLabel(QWidget* parent = nullptr);
  void ShowVerdict(const quality::Verdict& verdict);
  // No result yet or no product chosen: the label is empty and plain.
  void Clear();
  quality::Outcome outcome() const { return outcome_; }

 private:
  quality::Outcome outcome_ = quality::Outcome::kNotJudged;
};

}  // namespace vantrel::ui
