#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "ui/resources.h"

namespace vantrel {

namespace {
const QStringList kSpoken = {QStringLiteral("en"), QStringLiteral("ru")};
// Set once at start, before the window exists, and only read after.
quality::Language windowLanguage = quality::Language::kEnglish;
}  // namespace

QString ResolveLanguage(const QString& chosen, const QStringList& desktopLanguages) {
  if (kSpoken.contains(chosen)) return chosen;
  for (const QString& l : desktopLanguages) {
    // "ru-RU", "ru_UA", "en-GB"
    QString base = l.left(2).toLower();
    if (kSpoken.contains(base)) return base;
  }
  return QStringLiteral("en");
}

bool InstallTranslations(QCoreApplication& app, const QString& language) {
  InitUiResources();
  windowLanguage =
      quality::LanguageOfCode(language.toStdString()).value_or(quality::Language::kEnglish);
  QLocale::setDefault(windowLanguage == quality::Language::kRussian
                          ? QLocale(QLocale::Russian, QLocale::Russia)
                          : QLocale(QLocale::English, QLocale::UnitedKingdom));
  auto* own = new QTranslator(&app);
  const bool loaded = own->load(QStringLiteral(":/i18n/vantrel_") + language + ".qm");
  if (loaded) QCoreApplication::installTranslator(own);
  // Qt's own dialogs (buttons of message boxes, the file dialog); missing when the Debian
  // package qt6-translations-l10n is not installed, and then they stay English.
  auto* qt = new QTranslator(&app);
  if (qt->load(QStringLiteral("qt_") + language,
               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qt);
  return loaded;
}

quality::Language WindowLanguage() { return windowLanguage; }

}  // namespace vantrel
