#pragma once

#include <QLocale>

class QCoreApplication;
class QTranslator;

namespace platform {

// The locale whose translation Qt's own texts (file dialogs, standard buttons) take: the system's,
// except that a C or POSIX locale counts as Chinese, the language of the program's own texts.
QLocale qtTextLocale(const QLocale& system);
// Installs Qt's translation (Debian's qt6-translations-l10n) for `system` on the application; it is
// the application's child. Null when there is none for that locale (Qt then speaks English).
QTranslator* installQtTranslation(QCoreApplication& app, const QLocale& system);

}  // namespace platform
