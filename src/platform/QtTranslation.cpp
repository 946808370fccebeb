#include "platform/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <optional>
#include <string_view>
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
    const auto replace = [&kept](const char* variable, const char* value) {
        kept.emplace_back(variable, qEnvironmentVariableIsSet(variable) ? std::optional(qgetenv(variable)) : std::nullopt);
        if (value) qputenv(variable, value);
        else qunsetenv(variable);
    };
    bool messagesChinese = false;
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty()) {
        messagesChinese = namesNoLanguage(all);
        if (messagesChinese) replace("LC_ALL", "zh_CN.UTF-8");
    } else {
        const QByteArray lang = qgetenv("LANG");
        for (const char* category : categories) {
            const QByteArray own = qgetenv(category);
            if (!namesNoLanguage(own.isEmpty() ? lang : own)) continue;
            replace(category, "zh_CN.UTF-8");
            messagesChinese |= std::string_view(category) == "LC_MESSAGES";
        }
    }
    if (kept.empty()) return;
    // The C library and Qt take the list in LANGUAGE only where the messages name a language; Qt would
    // take it from messages read as Chinese, and a list that C ignores would choose the program's
    // dates and Qt's texts and file types.
    if (messagesChinese) replace("LANGUAGE", nullptr);
    // Qt keeps the locale and, for its translations and the names of file types, the languages it
    // first reads.
    (void)QLocale::system().uiLanguages();
    for (const auto& [variable, value] : kept) {
        if (value) qputenv(variable, *value);
        else qunsetenv(variable);
    }
}

}  // namespace platform
