/*
 * Turns a quality verdict into what the operator sees. ShowVerdict takes the word and colours from
 * LookOf and the small second line from VerdictDetail, while the tooltip and accessible name carry
 * the wording of quality::VerdictText. Clear empties text, style and tooltip, and the constructor
 * ends with it.
 */
#include "ui/verdict_view.h"

#include <QCoreApplication>

#include "quality/wording.h"
#include "ui/core_texts.h"
#include "ui/translations.h"

namespace vantrel::ui {

VerdictLook LookOf(quality::Outcome outcome) {
  switch (outcome) {
    case quality::Outcome::kPass:
      return {QCoreApplication::translate("vantrel::ui::VerdictLabel", "PASS"),
              QColor(0x1b, 0x7a, 0x2e), Qt::white};
    case quality::Outcome::kBorderline:
      return {QCoreApplication::translate("vantrel::ui::VerdictLabel", "BORDERLINE"),
              QColor(0xf2, 0xb7, 0x05), Qt::black};
    case quality::Outcome::kFail:
      return {QCoreApplication::translate("vantrel::ui::VerdictLabel", "FAIL"),
              QColor(0xc6, 0x28, 0x28), Qt::white};
    case quality::Outcome::kNotJudged:
      break;
  }
  // kNotJudged breaks out of the switch to here, so a value outside the enumerators would get the
  // same neutral look.
  return {QCoreApplication::translate("vantrel::ui::VerdictLabel", "NOT JUDGED"),
          QColor(0xe0, 0xe0, 0xe0), Qt::black};
}

QString VerdictDetail(const quality::Verdict& verdict) {
  const quality::Language language = WindowLanguage();
  if (verdict.outcome == quality::Outcome::kNotJudged)
    return ShownText(quality::NotJudgedText(verdict, language));
  QString detail;
  for (const quality::LimitCheck& c : verdict.checks) {
    // A pass lists every check. Otherwise only checks that share the overall outcome are named:
    // with one failed and one borderline check, a failed verdict shows just the failed one.
    if (verdict.outcome != quality::Outcome::kPass && c.outcome != verdict.outcome) continue;
    if (!detail.isEmpty()) detail += QStringLiteral(", ");
    detail +=
        QString::fromStdString(quality::CheckText(c, language));  // "RON 95.1 within 0.3 of 95.0"
  }
  if (!verdict.standard.empty())
    detail += QStringLiteral(" (") + QString::fromStdString(verdict.standard) + ")";
  return detail;
}

VerdictLabel::VerdictLabel(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setTextFormat(Qt::RichText);
  setMargin(4);
  Clear();
}

void VerdictLabel::ShowVerdict(const quality::Verdict& verdict) {
  outcome_ = verdict.outcome;
  const VerdictLook look = LookOf(verdict.outcome);
  setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 3px; }")
                    .arg(look.ground.name(), look.ink.name()));
  // The label renders rich text, so the detail is escaped; a "<" in it would otherwise be read as
  // markup.
  setText(QStringLiteral("<b>%1</b><br/><small>%2</small>")
              .arg(look.word, VerdictDetail(verdict).toHtmlEscaped()));
  const QString text = QString::fromStdString(quality::VerdictText(verdict, WindowLanguage()));
  setToolTip(text);
  setAccessibleName(
      QCoreApplication::translate("vantrel::ui::VerdictLabel", "Verdict: %1").arg(text));
}

void VerdictLabel::Clear() {
  outcome_ = quality::Outcome::kNotJudged;
  // Without this the ground colour of the last verdict would stay behind the empty text.
  setStyleSheet(QString());
  setText(QString());
  setToolTip(QString());
}

}  // namespace vantrel::ui
