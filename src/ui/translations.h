#pragma once
// The window's languages: English (the source texts) and Russian, from .qm files built into
// the program's resources, with Qt's own translations of its dialogs. The language is chosen
// once at start; texts written into files or sent to the instrument are never translated.

#include <QString>
#include <QStringList>

#include "quality/wording.h"

class QCoreApplication;

namespace vantrel {

// "en" or "ru": the chosen one ("" follows the desktop), else the first of the desktop's
// languages that the program speaks, else English.
QString ResolveLanguage(const QString& chosen, const QStringList& desktopLanguages);

// Installs the program's and Qt's translations for the language on the application (which
// owns them); false when the program's own could not be loaded.
// Dates and month names on screen (the calendar, the chart) follow the same language from then
// on; numbers on screen keep the decimal point, as the instrument shows them.
bool InstallTranslations(QCoreApplication& app, const QString& language);

// The language installed last ("en" before any): the one the protocols and the verdict
// details of the window are written in.
quality::Language WindowLanguage();

}  // namespace vantrel
