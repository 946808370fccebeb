#pragma once

#include <QLocale>

class QCoreApplication;
class QTranslator;

namespace platform {

// Installs Qt's translation (Debian's qt6-translations-l10n) for `system` on the application, so Qt's
// own texts (file dialogs, standard buttons) follow it; a C or POSIX locale counts as Chinese, the
// language of the program's own texts. The translator is the application's child. Null when there is
// none for that locale (Qt then speaks English).
QTranslator* installQtTranslation(QCoreApplication& app, const QLocale& system);

}  // namespace platform
