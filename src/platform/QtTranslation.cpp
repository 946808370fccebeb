#include "platform/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform {

namespace {

QLocale qtTextLocale(const QLocale& system)
{
    if (system.language() == QLocale::C) return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    return system;
}

}  // namespace

QTranslator* installQtTranslation(QCoreApplication& app, const QLocale& system)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(qtTextLocale(system), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

}  // namespace platform
