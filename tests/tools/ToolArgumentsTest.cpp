#include "TestEnvironment.h"

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray out, err;
};

Outcome runTool(const QString& tool, const QStringList& arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DBUS_SESSION_BUS_ADDRESS");  // a tool that wrongly went on would find no bus to serve
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(testenv::scratchDir());
    p.start(QStringLiteral(KESTROVA_BINARY_DIR "/tools/") + tool, arguments);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

const char* const tools[] = {"kestrova-speedserver", "kestrova-shots", "kestrova-probe", "kestrova-fake-iphone",
                             "kestrova-fake-notify"};

}  // namespace

// --help answers with the usage on standard output and does nothing else (no server, no pictures).
TEST(ToolArguments, HelpPrintsTheUsage)
{
    for (const char* tool : tools) {
        const Outcome r = runTool(tool, {"--help"});
        EXPECT_EQ(r.exitCode, 0) << tool;
        EXPECT_TRUE(r.out.startsWith("usage: " + QByteArray(tool) + " ")) << tool << ": " << r.out.constData();
        EXPECT_TRUE(r.err.isEmpty()) << tool << ": " << r.err.constData();
    }
    EXPECT_FALSE(QFileInfo::exists(testenv::scratchDir() + "/shots"));
}

// Anything a tool does not take ends it with status 2 and the usage on standard error, before it starts.
TEST(ToolArguments, UnknownArgumentsAreRefused)
{
    const std::pair<const char*, QStringList> cases[] = {
        {"kestrova-speedserver", {"--bogus"}},
        {"kestrova-speedserver", {"stray"}},
        {"kestrova-speedserver", {"--send-mbit", "fast"}},
        {"kestrova-speedserver", {"--listen"}},
        {"kestrova-shots", {"--bogus"}},
        {"kestrova-shots", {"--out", "pictures", "stray"}},
        {"kestrova-probe", {"--bogus", "cpu"}},
        {"kestrova-probe", {"--samples", "many", "cpu"}},
        {"kestrova-probe", {"no-such-reader"}},
        {"kestrova-fake-iphone", {"--dir", "fake", "--bogus"}},
        {"kestrova-fake-iphone", {"--dir", "fake", "--scenario", "no-such-scenario"}},
        {"kestrova-fake-notify", {"--bogus"}},
        {"kestrova-fake-notify", {"--click-after-ms"}},
    };
    for (const auto& [tool, arguments] : cases) {
        const Outcome r = runTool(tool, arguments);
        const std::string what = std::string(tool) + " " + arguments.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, 2) << what;
        EXPECT_TRUE(r.err.contains("usage: " + QByteArray(tool) + " ")) << what << ": " << r.err.constData();
        EXPECT_TRUE(r.out.isEmpty()) << what << ": " << r.out.constData();
    }
    EXPECT_FALSE(QFileInfo::exists(testenv::scratchDir() + "/pictures"));
    EXPECT_FALSE(QFileInfo::exists(testenv::scratchDir() + "/fake"));
}
