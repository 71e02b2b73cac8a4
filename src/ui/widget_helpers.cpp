/*
 * Sets up push buttons and wraps page content in scroll areas, relying on Qt's parent ownership
 * for what it creates with new.
 */
#include "ui/widget_helpers.h"

#include <QIcon>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vantrel {

QPushButton* PictureButton(const QString& caption, const char* icon, QWidget* parent) {
  auto* b = new QPushButton(QIcon(QString::fromLatin1(icon)), caption, parent);
  b->setIconSize(kButtonIconSize);
  b->setAutoDefault(false);
  return b;
}

void Shade(QPushButton* button) {
  QPalette p = button->palette();
  p.setColor(QPalette::Button, kShadeColour);
  button->setPalette(p);
}

void NoDefaultButtons(QWidget* root) {
  // The search is recursive but sees only buttons that exist now; ones added later keep their own
  // setting.
  for (QPushButton* b : root->findChildren<QPushButton*>()) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
}

namespace {
// QScrollArea's own size hint stops at a few dozen lines of text.
class FittingScroll : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  QSize sizeHint() const override {
    if (!widget()) return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    // The larger of the two hints wins per dimension: 600x400 with a minimum of 640x300 asks for
    // 640x400, plus the frame on both sides.
    return widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) + QSize(frame, frame);
  }
};
}  // namespace

QScrollArea* FittingScrollArea(QWidget* content, QWidget* parent) {
  auto* scroll = new FittingScroll(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  return scroll;
}

// page must not have a layout yet, since Qt refuses a second one; content ends up owned by the
// scroll area.
void ScrollingPage(QWidget* page, QWidget* content) {
  QScrollArea* scroll = FittingScrollArea(content, page);
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
}

}  // namespace vantrel
