#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>

#include <locale.h>
#include <string>

// The locales the tests run under are made by the set-up. Debian's locale-gen, which every update of
// the C library runs, removes every locale that /etc/locale.gen does not enable: a locale made only by
// hand would fail those tests, or skip their rows, after the next update.
TEST(Setup, TheTestLocalesAreEnabledForLocaleGen)
{
    QFile list(QStringLiteral("/etc/locale.gen"));
    if (!list.exists()) GTEST_SKIP() << "no /etc/locale.gen: not a Debian system";
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QString enabled = QString::fromUtf8(list.readAll());
    for (const char* name : {"de_DE", "zh_CN", "zh_TW", "zh_HK", "ja_JP", "ko_KR", "fr_FR"}) {
        SCOPED_TRACE(name);
        const QRegularExpression line(QStringLiteral("^\\s*%1\\.UTF-8\\s+UTF-8\\s*$").arg(QLatin1String(name)),
                                      QRegularExpression::MultilineOption);
        EXPECT_TRUE(line.match(enabled).hasMatch()) << "scripts/setup.sh enables it in /etc/locale.gen";
        const locale_t made = ::newlocale(LC_ALL_MASK, (std::string(name) + ".UTF-8").c_str(), locale_t(nullptr));
        EXPECT_NE(made, locale_t(nullptr)) << "scripts/setup.sh generates it";
        if (made) ::freelocale(made);
    }
}
