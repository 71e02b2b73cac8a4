/*
 * Styles a flat push button as underlined link text and opens its target URL on a click; without a
 * valid target the click does nothing here.
 */
#include "ui/link_button.h"

#include <QDesktopServices>

namespace vantrel {

LinkButton::LinkButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  setFlat(true);
  // Inside a dialog, Enter must not pick this button as the default one.
  setAutoDefault(false);
  setCursor(Qt::PointingHandCursor);
  setStyleSheet(
      "QPushButton { color: #0645ad; text-decoration: underline; border: none; text-align: left; "
      "}");
  // The target opens before clicked() reaches anyone else.
  connect(this, &QPushButton::clicked, this, [this] {
    if (target_.isValid() && !target_.isEmpty()) QDesktopServices::openUrl(target_);
  });
}

void LinkButton::SetLinkFont(const QString& face, int pixelHeight, int weight, bool italic) {
  QFont f(face);
  // Sans Serif stands in when the face is not installed.
  f.setFamilies({face, QStringLiteral("Sans Serif")});
  f.setPixelSize(pixelHeight);
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setItalic(italic);
  setFont(f);
}

}  // namespace vantrel
