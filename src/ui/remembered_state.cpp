#include "ui/remembered_state.h"

#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "ui/c_dlg2.h"
#include "ui/user_settings.h"
#include "ui/vantrel_dlg.h"

namespace vantrel {

namespace {

class Texts {
  Q_DECLARE_TR_FUNCTIONS(RememberedState)
};

// Keeps the window's geometry when the window closes (a dialog hides when it ends).
class GeometryKeeper : public QObject {
 public:
  GeometryKeeper(CVantrelDlg& window, UserSettings& settings)
      : QObject(&window), window_(window), settings_(settings) {
    window.installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Hide && !window_.isMinimized()) {
      settings_.setWindowGeometry(window_.saveGeometry());
      settings_.Sync();
    }
    return false;
  }

 private:
  CVantrelDlg& window_;
  UserSettings& settings_;
};

QTreeWidgetItem* FindMode(QTreeWidget* tree, const QString& name) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if (CDlg2::ModeKey(*it) == name) return *it;
  return nullptr;
}

void AddLanguageMenu(CVantrelDlg& window, UserSettings& settings) {
  QMenu* menu = window.menuBar()->addMenu(Texts::tr("&Language"));
  auto* group = new QActionGroup(menu);
  const struct {
    QString code;
    QString name;
  } choices[] = {
      {QString(), Texts::tr("As the desktop")},
      // Each language is named in itself, so that it can be found whatever is shown.
      {QStringLiteral("en"), QStringLiteral("English")},
      {QStringLiteral("ru"), QStringLiteral("Русский")},
  };
  for (const auto& choice : choices) {
    QAction* action = menu->addAction(choice.name);
    action->setCheckable(true);
    action->setChecked(settings.language() == choice.code);
    action->setData(choice.code);
    group->addAction(action);
  }
  QObject::connect(group, &QActionGroup::triggered, &window, [&window, &settings](QAction* a) {
    const QString code = a->data().toString();
    if (code == settings.language()) return;
    settings.setLanguage(code);
    settings.Sync();
    // Said in both languages: the new one is not loaded yet.
    window.notifier().ShowMessage("Language / Язык",
                                  "The language changes when the program is started again.\n"
                                  "Язык сменится при следующем запуске программы.");
  });
}

}  // namespace

void RememberWindowState(CVantrelDlg& window, UserSettings& settings) {
  if (const QByteArray geometry = settings.windowGeometry(); !geometry.isEmpty())
    window.restoreGeometry(geometry);
  new GeometryKeeper(window, settings);

  QTabWidget* tabs = window.tabs();
  if (const int tab = settings.lastTab(); tab >= 0 && tab < tabs->count())
    tabs->setCurrentIndex(tab);
  QObject::connect(tabs, &QTabWidget::currentChanged, &window,
                   [&settings](int index) { settings.setLastTab(index); });

  // "Where" and "Product" start empty: a result is never recorded under the last run's
  // station by default (their lists keep every entry).
  CDlg2* page = window.measurementPage();

  // The operator's own choices are remembered; the page's automatic first-node selection
  // after a find runs with the tree's signals blocked and so is not.
  QTreeWidget* tree = page->modeTree();
  QObject::connect(tree, &QTreeWidget::currentItemChanged, &window,
                   [&settings](QTreeWidgetItem* current, QTreeWidgetItem*) {
                     if (current) settings.setMode(CDlg2::ModeKey(current));
                   });
  // The first tree built after the start gets the remembered mode back, when the instrument
  // offers it. The tree fills its model in one go; the selection waits until it is done.
  auto restored = std::make_shared<bool>(false);
  QObject::connect(tree->model(), &QAbstractItemModel::rowsInserted, &window,
                   [tree, &settings, restored] {
                     if (*restored) return;
                     *restored = true;
                     QTimer::singleShot(0, tree, [tree, &settings] {
                       QTreeWidgetItem* item = FindMode(tree, settings.mode());
                       if (item && item != tree->currentItem()) tree->setCurrentItem(item);
                     });
                   });

  AddLanguageMenu(window, settings);
}

}  // namespace vantrel
