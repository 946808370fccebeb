#include "platform/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <optional>
#include <utility>
#include <vector>

namespace platform {

namespace {

bool namesNoLanguage(const QByteArray& name) { return QLocale(QString::fromLatin1(name)).language() == QLocale::C; }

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

void readCLocaleAsChinese()
{
    // The categories Qt reads, each set by LC_ALL, else by its own variable, else by LANG.
    static const char* const categories[] = {"LC_NUMERIC", "LC_TIME", "LC_MONETARY", "LC_MESSAGES", "LC_MEASUREMENT", "LC_COLLATE"};
    std::vector<std::pair<const char*, std::optional<QByteArray>>> kept;
    const auto readAsChinese = [&kept](const char* variable) {
        kept.emplace_back(variable, qEnvironmentVariableIsSet(variable) ? std::optional(qgetenv(variable)) : std::nullopt);
        qputenv(variable, "zh_CN.UTF-8");
    };
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty()) {
        if (namesNoLanguage(all)) readAsChinese("LC_ALL");
    } else {
        const QByteArray lang = qgetenv("LANG");
        for (const char* category : categories) {
            const QByteArray own = qgetenv(category);
            if (namesNoLanguage(own.isEmpty() ? lang : own)) readAsChinese(category);
        }
    }
    if (kept.empty()) return;
    (void)QLocale::system();
    for (const auto& [variable, value] : kept) {
        if (value) qputenv(variable, *value);
        else qunsetenv(variable);
    }
}

}  // namespace platform
