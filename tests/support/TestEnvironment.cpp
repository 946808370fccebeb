#include "TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace testenv {

namespace {
QString g_scratch;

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
