#pragma once
// Tool tips of the buttons of the measurement, settings and help pages, in one place so
// that they read alike and translate together.

namespace vantrel {

class CDlg1;
class CDlg2;
class CDlg_Help_;

void SetToolTips(CDlg2& measurementPage, CDlg1& settingsPage, CDlg_Help_& helpPage);

}  // namespace vantrel
