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

// Qt's own values (the file dialog's dates and file types, its sizes) follow the locale Qt reads from
// the environment once, at its first use. Where a category names no language (C or POSIX), Qt reads
// it as Simplified Chinese, like the program's own texts, instead of writing English among them; where
// the messages name none, Qt passes over the languages LANGUAGE lists, as the C library does. The
// environment itself, which the C library and the programs started later read, stays the user's.
// Called first in main, before the application object (which is the first to ask).
void readCLocaleAsChinese();

}  // namespace platform
