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

// Anything a tool does not take, and a value it cannot use, ends it with status 2 before it starts: a sentence
// that says why, then the usage, on standard error.
TEST(ToolArguments, UnusableArgumentsAreRefused)
{
    // A file where a folder would have to be made.
    testenv::writeFile((testenv::scratchDir() + "/plain").toStdString(), "x");
    const struct {
        const char* tool;
        QStringList arguments;
        const char* why;
    } cases[] = {
        {"kestrova-speedserver", {"--bogus"}, "unknown option --bogus."},
        {"kestrova-speedserver", {"stray"}, "unexpected argument stray."},
        {"kestrova-speedserver", {"--send-mbit", "fast"}, "--send-mbit takes a number from 0 to 1000000, not fast."},
        {"kestrova-speedserver", {"--send-mbit", "-5"}, "--send-mbit takes a number from 0 to 1000000, not -5."},
        {"kestrova-speedserver", {"--send-mbit", "nan"}, "not nan."},
        {"kestrova-speedserver", {"--send-mbit", "inf"}, "not inf."},
        {"kestrova-speedserver", {"--send-mbit", "1e400"}, "not 1e400."},
        {"kestrova-speedserver", {"--send-mbit", "2000000"}, "not 2000000."},
        {"kestrova-speedserver", {"--read-mbit", "-1"}, "--read-mbit takes a number from 0 to 1000000, not -1."},
        {"kestrova-speedserver", {"--read-mbit", "-inf"}, "not -inf."},
        {"kestrova-speedserver", {"--listen"}, "--listen needs a value."},
        {"kestrova-speedserver", {"--listen", "999.1.1.1"}, "--listen takes an IPv4 address such as 127.0.0.1, not 999.1.1.1."},
        {"kestrova-speedserver", {"--listen", "localhost"}, "not localhost."},
        // Documentation's own network: no interface here has it.
        {"kestrova-speedserver", {"--listen", "198.51.100.7"}, "--listen cannot listen on 198.51.100.7 ("},
        {"kestrova-speedserver", {"--ca-out", "missing/ca.pem"}, "--ca-out cannot write missing/ca.pem: the folder missing does not exist."},
        {"kestrova-speedserver", {"--ca-out", "plain/ca.pem"}, "--ca-out cannot write plain/ca.pem: plain is not a folder."},
        {"kestrova-speedserver", {"--ca-out", "."}, "--ca-out takes a file to write, and . is a folder."},
        {"kestrova-shots", {"--bogus"}, "unknown option --bogus."},
        {"kestrova-shots", {"--out", "pictures", "stray"}, "unexpected argument stray."},
        {"kestrova-shots", {"--out", "plain/pictures"}, "--out cannot write into plain/pictures: plain is not a folder."},
        {"kestrova-probe", {"--bogus", "cpu"}, "unknown option --bogus."},
        {"kestrova-probe", {"--samples", "many", "cpu"}, "--samples takes a whole number of at least 1, not many."},
        {"kestrova-probe", {"--samples", "0", "cpu"}, "--samples takes a whole number of at least 1, not 0."},
        {"kestrova-probe", {"--interval", "-5", "cpu"}, "--interval takes a whole number of at least 0, not -5."},
        {"kestrova-probe", {"--interval", "99999999999", "cpu"}, "not 99999999999."},
        {"kestrova-probe", {"no-such-reader"}, "no reader is named no-such-reader."},
        {"kestrova-fake-iphone", {"--dir", "fake", "--bogus"}, "unknown option --bogus."},
        {"kestrova-fake-iphone", {"--dir", "fake", "--scenario", "no-such-scenario"}, "no scenario is named no-such-scenario."},
        {"kestrova-fake-iphone", {"--dir", "plain/fake"}, "--dir cannot write into plain/fake: plain is not a folder."},
        {"kestrova-fake-notify", {"--bogus"}, "unknown option --bogus."},
        {"kestrova-fake-notify", {"--click-after-ms"}, "--click-after-ms needs a value."},
        {"kestrova-fake-notify", {"--click-after-ms", "-5"}, "--click-after-ms takes a whole number of at least 0, not -5."},
    };
    for (const auto& c : cases) {
        const Outcome r = runTool(c.tool, c.arguments);
        const std::string what = std::string(c.tool) + " " + c.arguments.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, 2) << what;
        EXPECT_TRUE(r.err.startsWith(QByteArray(c.tool) + ": ")) << what << ": " << r.err.constData();
        const qsizetype usage = r.err.indexOf("\nusage: " + QByteArray(c.tool) + " ");
        EXPECT_GT(usage, 0) << what << ": " << r.err.constData();
        const QByteArray sentence = r.err.left(usage + 1);
        EXPECT_TRUE(sentence.contains(c.why) && sentence.endsWith(".\n")) << what << ": " << r.err.constData();
        EXPECT_TRUE(r.out.isEmpty()) << what << ": " << r.out.constData();
    }
    EXPECT_FALSE(QFileInfo::exists(testenv::scratchDir() + "/pictures"));
    EXPECT_FALSE(QFileInfo::exists(testenv::scratchDir() + "/fake"));
    EXPECT_FALSE(QFileInfo::exists(testenv::scratchDir() + "/missing"));
}

// The values at the edges of what the speed server takes start it: it tells its port and writes the CA.
TEST(ToolArguments, UsableValuesAreTaken)
{
    QProcess p;
    p.setWorkingDirectory(testenv::scratchDir());
    p.start(QStringLiteral(KESTROVA_BINARY_DIR "/tools/kestrova-speedserver"),
            {"--listen", "127.0.0.1", "--send-mbit", "1000000", "--read-mbit", "0.5", "--ca-out", "ca.pem"});
    ASSERT_TRUE(p.waitForReadyRead(30000)) << p.readAllStandardError().constData();
    bool isPort = false;
    EXPECT_GT(p.readLine().trimmed().toUInt(&isPort), 0u);
    EXPECT_TRUE(isPort);
    EXPECT_GT(QFileInfo(testenv::scratchDir() + "/ca.pem").size(), 0);
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
}
