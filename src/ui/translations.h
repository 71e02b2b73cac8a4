#pragma once
// The window's languages: English (the source texts) and Russian, from .qm files built into
// the program's resources, with Qt's own translations of its dialogs. The language is chosen
// once at start; texts written into files or sent to the instrument are never translated.

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace vantrel {

// "en" or "ru": the chosen one ("" follows the desktop), else the first of the desktop's
// languages that the program speaks, else English.
QString ResolveLanguage(const QString& chosen, const QStringList& desktopLanguages);

// Installs the program's and Qt's translations for the language on the application (which
// owns them); false when the program's own could not be loaded.
bool InstallTranslations(QCoreApplication& app, const QString& language);

}  // namespace vantrel
