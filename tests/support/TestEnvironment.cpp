#include "TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testenv {

namespace {
QString g_scratch;
constexpr const char* childLocaleVariable = "KESTROVA_TEST_LOCALE";
constexpr const char* childFolderVariable = "KESTROVA_TEST_CHILD_FOLDER";

void removeScratch()
{
    if (!g_scratch.isEmpty()) QDir(g_scratch).removeRecursively();
}
}  // namespace

void pinMachineSettings()
{
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("LC_ALL", "", 1);
    for (const char* category : {"LANGUAGE", "LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MONETARY", "LC_MESSAGES",
                                 "LC_PAPER", "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"})
        ::unsetenv(category);
    if (startedUnderLocale())
        for (const QString& setting : qEnvironmentVariable(childLocaleVariable).split(u' ', Qt::SkipEmptyParts))
            ::setenv(setting.section(u'=', 0, 0).toUtf8().constData(), setting.section(u'=', 1).toUtf8().constData(), 1);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ::setenv("QT_SCALE_FACTOR", "1", 1);
}

void isolateUserFolders()
{
    QByteArray tmpl = QDir::tempPath().toLocal8Bit() + "/kestrova-test-XXXXXX";
    if (!::mkdtemp(tmpl.data())) std::abort();
    g_scratch = QString::fromLocal8Bit(tmpl);
    for (const char* sub : {"data", "config", "cache", "runtime", "home"}) QDir().mkpath(g_scratch + "/" + sub);
    ::chmod((tmpl + "/runtime").constData(), 0700);
    ::setenv("XDG_DATA_HOME", (tmpl + "/data").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (tmpl + "/config").constData(), 1);
    ::setenv("XDG_CACHE_HOME", (tmpl + "/cache").constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", (tmpl + "/runtime").constData(), 1);
    // $TMPDIR too: whatever this process starts makes its temporary files in here, so a death test's
    // child, which runs these lines again and may end by _Exit before removing its folder, leaves nothing.
    ::setenv("TMPDIR", tmpl.constData(), 1);
    std::atexit(removeScratch);
}

QString scratchDir() { return g_scratch; }

bool startedUnderLocale() { return qEnvironmentVariableIsSet(childLocaleVariable); }

QString runUnderLocale(const char* settings, const std::function<void(const QString& folder)>& child)
{
    static int serial = 0;
    const bool parent = !startedUnderLocale();
    QString folder = qEnvironmentVariable(childFolderVariable);
    if (parent) {
        folder = testPath(QStringLiteral("-child-%1").arg(++serial));
        QDir().mkpath(folder);
        ::setenv(childLocaleVariable, settings, 1);
        ::setenv(childFolderVariable, QFile::encodeName(folder).constData(), 1);
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            child(folder);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << settings;
    if (parent) {
        ::unsetenv(childLocaleVariable);
        ::unsetenv(childFolderVariable);
    }
    return folder;
}

QStringList missingLocales(const char* settings)
{
    QStringList missing;
    for (const QString& setting : QString::fromLatin1(settings).split(u' ', Qt::SkipEmptyParts)) {
        const QByteArray name = setting.section(u'=', 1).toLatin1();
        if (name.isEmpty()) continue;  // unset: the C locale
        if (setting.startsWith(QLatin1String("LANGUAGE="))) continue;  // languages to look up texts in, not a locale
        if (locale_t l = ::newlocale(LC_ALL_MASK, name.constData(), nullptr)) ::freelocale(l);
        else missing << QString::fromLatin1(name);
    }
    return missing;
}

QString testPath(const QString& suffix)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return g_scratch + "/" + info->test_suite_name() + "-" + QString(info->name()).replace('/', '-') + suffix;
}

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

}  // namespace testenv
