#include "ui/window_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace vantrel {

namespace {

// What a desktop's title bar and borders take at most, in the window's own pixels.
constexpr QMargins kFrameAllowance(8, 32, 8, 8);

QRect AvailableArea(const QWidget& window) {
  const QScreen* screen = window.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

// Sets the window's inner geometry from a frame rectangle with these margins. The inner
// geometry, not the position: before the desktop has framed the window a position is taken
// as the inner one (X11's static gravity), which would put the title bar above the screen.
void PlaceFrame(QWidget& window, const QRect& frame, const QMargins& margins) {
  window.setGeometry(frame.marginsRemoved(margins));
}

class ShownKeeper : public QObject {
 public:
  explicit ShownKeeper(QWidget& window) : QObject(&window), window_(&window) {
    window.installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Show)
      // After the window system has mapped and framed it.
      QTimer::singleShot(0, this, [this] {
        if (window_ && window_->isVisible() && !window_->isMaximized() && !window_->isFullScreen())
          KeepOnScreen(*window_);
      });
    return false;
  }

 private:
  QPointer<QWidget> window_;
};

}  // namespace

QRect KeptInside(const QRect& frame, const QSize& minimumFrame, const QRect& available) {
  if (available.isEmpty()) return frame;
  QRect kept = frame;
  kept.setWidth(std::max(std::min(frame.width(), available.width()), minimumFrame.width()));
  kept.setHeight(std::max(std::min(frame.height(), available.height()), minimumFrame.height()));
  const int left = std::clamp(kept.left(), available.left(),
                              std::max(available.left(), available.right() - kept.width() + 1));
  const int top = std::clamp(kept.top(), available.top(),
                             std::max(available.top(), available.bottom() - kept.height() + 1));
  kept.moveTopLeft(QPoint(left, top));
  return kept;
}

QMargins FrameAllowance(const QWidget& window) {
  if (window.isVisible()) {
    const QMargins given(window.geometry().left() - window.frameGeometry().left(),
                         window.geometry().top() - window.frameGeometry().top(),
                         window.frameGeometry().right() - window.geometry().right(),
                         window.frameGeometry().bottom() - window.geometry().bottom());
    if (given.top() > 0) return given;
  }
  return kFrameAllowance;
}

void FitToScreen(QWidget& window) {
  const QRect available = AvailableArea(window);
  const QMargins margins = FrameAllowance(window);
  const QSize wanted = window.sizeHint().expandedTo(window.minimumSizeHint()).grownBy(margins);
  QRect frame(QPoint(), wanted);
  frame.moveCenter(available.center());
  PlaceFrame(window, KeptInside(frame, window.minimumSize().grownBy(margins), available), margins);
}

void KeepOnScreen(QWidget& window) {
  const QRect available = AvailableArea(window);
  const QMargins margins = FrameAllowance(window);
  const QRect frame = window.geometry().marginsAdded(margins);
  const QRect kept = KeptInside(frame, window.minimumSize().grownBy(margins), available);
  if (kept != frame) PlaceFrame(window, kept, margins);
}

void KeepOnScreenWhenShown(QWidget& window) { new ShownKeeper(window); }

}  // namespace vantrel
