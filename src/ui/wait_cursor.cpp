/*
 * Counts its own entries on Qt's application-wide cursor stack, so surplus offs never pop another
 * owner's cursor.
 */
#include "ui/wait_cursor.h"

#include <QApplication>

namespace vantrel {

PageWaitCursor::~PageWaitCursor() {
  while (shown_ > 0) Set(false);
}

void PageWaitCursor::Set(bool on) {
  if (on) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    ++shown_;
  } else if (shown_ > 0) {
    QApplication::restoreOverrideCursor();
    --shown_;
  }
}

}  // namespace vantrel
