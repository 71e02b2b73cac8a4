/*
 * Gives the buttons, combo boxes and links of the three pages their tool tips in a single pass.
 * The texts are translated at the moment of the call and stored in the widgets, so the translator
 * must be installed first, and a translator installed later does not change them.
 */
#include "ui/tool_tips.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>

#include "ui/c_dlg1.h"
#include "ui/c_dlg2.h"
#include "ui/c_dlg_help.h"
#include "ui/link_button.h"

namespace vantrel {

namespace {
// The translation context of the tool tips.
class ToolTips {
  // Supplies a static tr() with the context "ToolTips" without making the class a QObject.
  // Translations are filed under that name, so renaming the class loses them.
  Q_DECLARE_TR_FUNCTIONS(ToolTips)
};
}  // namespace

// Each English text is also the key of its translation: rewording one here needs the same change
// in the translation files.
void SetToolTips(CDlg2& m, CDlg1& s, CDlg_Help_& h) {
  m.correctionButton()->setToolTip(ToolTips::tr(
      "Correct the instrument's readings against reference values; live measuring stops "
      "while it is on"));
  m.setButton()->setToolTip(ToolTips::tr("Write the corrected values into the instrument"));
  m.resetButton()->setToolTip(
      ToolTips::tr("Remove the correction of this mode from the instrument"));
  // This only tells the operator the limit. If the 15 changes, both this text and the product's
  // need changing.
  m.placeCombo()->setToolTip(ToolTips::tr("Place of sampling, at most 15 characters"));
  m.productCombo()->setToolTip(ToolTips::tr("Product of the sample, at most 15 characters"));
  m.addButton()->setToolTip(
      ToolTips::tr("Record the shown result with place and product in the results list, the day's "
                   "workbook and the day's journal"));
  m.deleteButton()->setToolTip(
      ToolTips::tr("Delete the selected row from the results list and the day's workbook"));
  m.fromDeviceButton()->setToolTip(
      ToolTips::tr("Read the results stored in the instrument into the results list and the day's "
                   "workbook"));

  s.programInfoButton()->setToolTip(
      ToolTips::tr("Read the information strings of the instrument's program"));
  s.bootInfoButton()->setToolTip(
      ToolTips::tr("Read the information strings of the instrument's boot "
                   "loader (the instrument switches to it and back)"));
  s.firmwareBrowseButton()->setToolTip(ToolTips::tr("Not available in this program"));
  s.firmwareUpdateButton()->setToolTip(ToolTips::tr("Not available in this program"));
  s.tablesBrowseButton()->setToolTip(
      ToolTips::tr("Choose the table file to write into the instrument"));
  // The directions are named from the instrument's side: upload reads its tables out into a file,
  // download writes a file into it.
  s.uploadButton()->setToolTip(
      ToolTips::tr("Save every table of the instrument into the table backup file"));
  s.downloadButton()->setToolTip(
      ToolTips::tr("Write the chosen table file into the instrument, after a question; it replaces "
                   "the instrument's calibration"));
  s.getTimeButton()->setToolTip(ToolTips::tr("Read the instrument's clock"));
  s.sinchroButton()->setToolTip(ToolTips::tr("Set the instrument's clock to this computer's time"));

  h.helpLink()->setToolTip(ToolTips::tr("Open the user manual (F1)"));
  // Both links share one wording, so a single translation serves them.
  for (LinkButton* link : {h.siteLink1(), h.siteLink2()})
    link->setToolTip(ToolTips::tr("Open this site in the web browser"));
}

}  // namespace vantrel
