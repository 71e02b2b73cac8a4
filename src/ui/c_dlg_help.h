#pragma once
// CDlg_Help_: the help page, the third tab. A title, a picture, the "Help" link that opens the
// compiled help file from the working directory and the links to the maker's two web sites
// (build options; a link without an address is hidden).

#include <QWidget>

class QLabel;

namespace vantrel {

class LinkButton;

inline constexpr char kHelpFileName[] = "marlocken.chm";

class CDlg_Help_ : public QWidget {
  Q_OBJECT
 public:
  // Site addresses default to the ones the build was configured with.
  explicit CDlg_Help_(QWidget* parent = nullptr);
  CDlg_Help_(const QString& site1, const QString& site2, QWidget* parent = nullptr);

  // Asks the desktop to open the help file of the working directory; when it is missing or
  // nothing opens it, the program's own manual is asked for instead.
  void OpenHelpFile();

  QLabel* title() const { return title_; }
  LinkButton* helpLink() const { return helpLink_; }
  LinkButton* siteLink1() const { return siteLink1_; }
  LinkButton* siteLink2() const { return siteLink2_; }

 signals:
  void manualRequested();

 private:
  void InitHelpPage(const QString& site1, const QString& site2);

  QLabel* title_ = nullptr;
  LinkButton* siteLink2_ = nullptr;
  LinkButton* siteLink1_ = nullptr;
  LinkButton* helpLink_ = nullptr;
};

}  // namespace vantrel
