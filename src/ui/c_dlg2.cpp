#include "ui/c_dlg2.h"

#include <QLabel>
#include <QVBoxLayout>

#include "link/com_port.h"
#include "ui/vantrel_dlg.h"

namespace vantrel {

CDlg2::CDlg2(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* placeholder = new QLabel(tr("Measurement page"), this);
  placeholder->setAlignment(Qt::AlignCenter);
  placeholder->setObjectName(QStringLiteral("measurementPlaceholder"));
  layout->addWidget(placeholder);
}

void CDlg2::DeviceConnected(CVantrelDlg& mainWindow) {
  mainWindow_ = &mainWindow;
  // TODO(measurement page): send the selected mode (SetMode).
}

int CDlg2::AfterConnect() {
  // TODO(measurement page): read the enabled modes and build the mode tree.
  return 1;
}

void CDlg2::PollMeasurement() {
  if (!mainWindow_) return;
  uint8_t reply[512] = {};
  mainWindow_->instrument().ReadMeasurement(reply);
  // TODO(measurement page): decode a new result (reply code 0x04) and show it.
}

}  // namespace vantrel
