#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray out, err;
};

Outcome runTool(const QString& tool, const QStringList& arguments, const QStringList& wrapper = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DBUS_SESSION_BUS_ADDRESS");  // a tool that wrongly went on would find no bus to serve
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(testenv::scratchDir());
    const QString program = QStringLiteral(KESTROVA_BINARY_DIR "/tools/") + tool;
    if (wrapper.isEmpty())
        p.start(program, arguments);
    else
        p.start(wrapper.first(), wrapper.mid(1) + QStringList{program} + arguments);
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
        {"kestrova-speedserver", {"--ca-out", "/dev/full"}, "--ca-out takes a file to write, and /dev/full is no regular file."},
        {"kestrova-shots", {"--bogus"}, "unknown option --bogus."},
        {"kestrova-shots", {"--out", "pictures", "stray"}, "unexpected argument stray."},
        {"kestrova-shots", {"--out", "plain/pictures"}, "--out cannot write into plain/pictures: plain is not a folder."},
        {"kestrova-probe", {"--bogus", "cpu"}, "unknown option --bogus."},
        {"kestrova-probe", {"--samples", "many", "cpu"}, "--samples takes a whole number of at least 1, not many."},
        {"kestrova-probe", {"--samples", "0", "cpu"}, "--samples takes a whole number of at least 1, not 0."},
        {"kestrova-probe", {"--interval", "-5", "cpu"}, "--interval takes a whole number of at least 0, not -5."},
        {"kestrova-probe", {"--interval", "99999999999", "cpu"}, "not 99999999999."},
        {"kestrova-probe", {"no-such-reader"}, "no reader is named no-such-reader."},
        {"kestrova-probe", {"--root", "missing", "cpu"}, "--root takes a folder to read, and missing does not exist."},
        {"kestrova-probe", {"--root", "plain", "cpu"}, "--root takes a folder to read, and plain is not a folder."},
        {"kestrova-fake-iphone", {"--dir", "fake", "--bogus"}, "unknown option --bogus."},
        {"kestrova-fake-iphone", {"--dir", "fake", "--scenario", "no-such-scenario"}, "no scenario is named no-such-scenario."},
        {"kestrova-fake-iphone", {"--dir", "plain/fake"}, "--dir cannot write into plain/fake: plain is not a folder."},
        {"kestrova-fake-iphone", {"--dir", "fake/" + QString(100, 'd')}, " is too long a path for the daemon's socket: "},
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

namespace {

// Runs a tool with `folder` on a full disk of its own: a 4 KiB file system, filled, mounted there in a mount
// namespace of the tool's own. The last line of standard error then lists the files left in the folder.
// Empty when this machine can't make one (it takes root).
QStringList onFullDisk(const QString& folder)
{
    if (QProcess::execute("unshare", {"--mount", "true"}) != 0) return {};
    const char* script = R"sh(d=$1; shift
mount -t tmpfs -o size=4k kestrova-full "$d" || exit 77
head -c 4096 /dev/zero >"$d/.filler" 2>/dev/null
"$@"; status=$?
echo "left:$(cd "$d" && find . -type f ! -name .filler | sort | tr '\n' ' ')" >&2
exit $status)sh";
    return {"unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh", folder};
}

}  // namespace

// A write that fails on a full disk ends the program with status 1 and the reason, and leaves no file behind:
// no empty CA file for a client to trust, no empty picture reported as written.
TEST(ToolArguments, AFullDiskLeavesNoFile)
{
    const QString dir = testenv::testPath();
    ASSERT_TRUE(QDir().mkpath(dir));
    const QStringList full = onFullDisk(dir);
    if (full.isEmpty()) GTEST_SKIP() << "no mount namespace here (it takes root)";
    const QByteArray folder = QFile::encodeName(dir);

    const Outcome server = runTool("kestrova-speedserver", {"--ca-out", dir + "/ca.pem"}, full);
    ASSERT_NE(server.exitCode, 77) << "no file system could be mounted";
    EXPECT_EQ(server.exitCode, 1);
    EXPECT_EQ(server.err, "kestrova-speedserver: cannot write " + folder + "/ca.pem: No space left on device.\nleft:\n");
    EXPECT_TRUE(server.out.isEmpty()) << server.out.constData();

    const Outcome shots = runTool("kestrova-shots", {"--out", dir + "/pictures"}, full);
    EXPECT_EQ(shots.exitCode, 1);
    EXPECT_FALSE(shots.out.contains("wrote")) << shots.out.constData();
    QList<QByteArray> lines = shots.err.trimmed().split('\n');
    EXPECT_EQ(lines.takeLast(), "left:");
    EXPECT_GT(lines.size(), 10);
    for (const QByteArray& line : lines)
        EXPECT_TRUE(line.startsWith("kestrova-shots: cannot write " + folder + "/pictures/") &&
                    (line.endsWith(".png: No space left on device.") || line.endsWith(".pdf: No space left on device.")))
            << line.constData();
}

// A link that another user planted in a shared folder, naming the user's own file: the CA is not written
// through it, in one line and with status 1, whether or not the system protects such links itself.
TEST(ToolArguments, ALinkAnotherUserPlantedIsNotWrittenThrough)
{
    if (::geteuid() != 0) GTEST_SKIP() << "a link of another owner takes root to make";
    const QString dir = testenv::testPath();
    ASSERT_TRUE(QDir().mkpath(dir + "/shared"));
    ASSERT_EQ(::chmod(QFile::encodeName(dir + "/shared").constData(), 01777), 0);
    testenv::writeFile((dir + "/notes.txt").toStdString(), "the user's own");
    const QByteArray link = QFile::encodeName(dir + "/shared/ca.pem");
    ASSERT_EQ(::symlink(QFile::encodeName(dir + "/notes.txt").constData(), link.constData()), 0);
    ASSERT_EQ(::lchown(link.constData(), 65534, gid_t(-1)), 0);

    const Outcome server = runTool("kestrova-speedserver", {"--ca-out", dir + "/shared/ca.pem"});
    EXPECT_EQ(server.exitCode, 1);
    EXPECT_EQ(server.err, "kestrova-speedserver: cannot write " + link +
                              ": a symbolic link that another user put in a shared folder, not followed.\n");
    EXPECT_TRUE(server.out.isEmpty()) << server.out.constData();
    QFile notes(dir + "/notes.txt");
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), "the user's own");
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
