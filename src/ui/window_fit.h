#pragma once
// The main window on the screen it meets: it opens as large as its pages ask, never larger
// than the screen's free area, with its frame (title bar included) inside that area; a
// remembered geometry from a larger screen or another scale is brought back inside it.

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace vantrel {

// Where a window frame of this rectangle goes inside the available area: no larger than the
// area (but never smaller than minimumFrame), then moved in; a frame that cannot fit keeps
// its top-left corner at the area's, so that the title bar is never above the screen.
QRect KeptInside(const QRect& frame, const QSize& minimumFrame, const QRect& available);

// The frame the window has, or, before the window system has given it one, an allowance for
// a title bar and borders.
QMargins FrameAllowance(const QWidget& window);

// Sizes the window to its size hint within its screen's available area, centred there.
void FitToScreen(QWidget& window);
// Moves and shrinks the window so that its frame is inside its screen's available area;
// leaves a window that already is alone.
void KeepOnScreen(QWidget& window);
// KeepOnScreen each time the window is shown (once the window system has placed it).
void KeepOnScreenWhenShown(QWidget& window);

}  // namespace vantrel
