#pragma once
// CDlg2: the measurement page, the first tab.
//
// THE PAGE TO COME: this is its place and the hooks the main window calls; the mode tree,
// the readout, recording, stored results and correction are built on top of it. Until then
// the page shows a placeholder and its hooks do the least the window needs.

#include <QWidget>

namespace vantrel {

class CVantrelDlg;

class CDlg2 : public QWidget {
  Q_OBJECT
 public:
  explicit CDlg2(QWidget* parent = nullptr);

  // An instrument has been found: the page gets its link to the main window (null until
  // then). The page to come sends its selected mode here.
  void DeviceConnected(CVantrelDlg& mainWindow);
  // Right after a find, under the device lock: the page to come reads the mode enable table
  // and rebuilds its mode tree. Returns the result of the read (1 read, 0 not).
  int AfterConnect();
  // Every timer tick while connected and not suspended, under the device lock held by the
  // tick. For now only the exchange: it keeps the connected flag true to the instrument (a
  // poll without reply clears it). The page to come decodes and shows the result.
  void PollMeasurement();

  CVantrelDlg* mainWindow() const { return mainWindow_; }

 private:
  CVantrelDlg* mainWindow_ = nullptr;
};

}  // namespace vantrel
