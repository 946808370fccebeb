/*
 * Tests for SystemToolLauncher, which walks PATH for the first of a fixed list of candidate
 * programs and can start it with no arguments. FakePath swaps PATH for a temporary folder of shell
 * stubs for one test and restores it afterwards. Each stub records how it was called in a side
 * file. argsOf waits for that file, since the launched program runs on its own and may not have
 * finished yet.
 */
#include "ui/SystemToolLauncher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using ui::SystemTool;
using ui::SystemToolLauncher;

namespace {

// PATH pointed at a folder of stub programs for one test.
class FakePath {
public:
    // dir_ is declared before saved_, so the temporary folder already exists when the body points
    // PATH at it. The destructor restores PATH before that folder is removed.
    FakePath() : saved_(qgetenv("PATH")) { qputenv("PATH", QFile::encodeName(dir_.path())); }
    ~FakePath() { qputenv("PATH", saved_); }

    // A stub that writes its argument count and arguments, one a line, to `<name>.args`.
    void addStub(const QString& name)
    {
        QString path = dir_.filePath(name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The stub sets its own PATH because the test's PATH holds only the stub folder. It writes
        // to a temporary name and then renames it, so argsOf never reads a half-written file.
        f.write("#!/bin/sh\nPATH=/usr/bin:/bin\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"$0.args.tmp\"\n"
                "mv \"$0.args.tmp\" \"$0.args\"\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString folder() const { return dir_.path(); }
    QByteArray argsOf(const QString& name, int timeoutMs = 5000)
    {
        QFile f(dir_.filePath(name + QStringLiteral(".args")));
        // Polls, processing events, until the stub has run. On timeout or an unreadable file the
        // result is empty, which then fails the caller's comparison.
        if (!QTest::qWaitFor([&] { return f.exists(); }, timeoutMs)) return {};
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }

private:
    QTemporaryDir dir_;
    QByteArray saved_;
};

TEST(SystemToolLauncher, StartsTheFirstCandidateWithNoArguments)
{
    FakePath path;
    path.addStub(QStringLiteral("partitionmanager"));
    path.addStub(QStringLiteral("gnome-disks"));
    // The second candidate in the list is found even though the first stub created is a later
    // candidate: list order wins over creation order.
    EXPECT_EQ(SystemToolLauncher::find(SystemTool::diskTool), QDir(path.folder()).filePath("gnome-disks"));
    ASSERT_TRUE(SystemToolLauncher::open(SystemTool::diskTool));
    // The stub writes its argument count first, so "0\n" alone means it was started with no
    // arguments.
    EXPECT_EQ(path.argsOf(QStringLiteral("gnome-disks")), QByteArray("0\n"));
}

TEST(SystemToolLauncher, FallsBackAlongTheList)
{
    FakePath path;
    path.addStub(QStringLiteral("partitionmanager"));
    path.addStub(QStringLiteral("xfce4-taskmanager"));
    ASSERT_TRUE(SystemToolLauncher::open(SystemTool::diskTool));
    EXPECT_EQ(path.argsOf(QStringLiteral("partitionmanager")), QByteArray("0\n"));
    ASSERT_TRUE(SystemToolLauncher::open(SystemTool::processViewer));
    EXPECT_EQ(path.argsOf(QStringLiteral("xfce4-taskmanager")), QByteArray("0\n"));
}

TEST(SystemToolLauncher, NothingInstalledDoesNothing)
{
    FakePath path;
    EXPECT_TRUE(SystemToolLauncher::find(SystemTool::processViewer).isEmpty());
    EXPECT_FALSE(SystemToolLauncher::open(SystemTool::processViewer));
    EXPECT_FALSE(SystemToolLauncher::open(SystemTool::diskTool));
}

TEST(SystemToolLauncher, IgnoresRelativePathEntriesAndPlainFiles)
{
    QTemporaryDir cwd;
    FakePath path;
    // A program in the working folder reached only through a relative entry.
    QString saved = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    QFile stub(cwd.filePath(QStringLiteral("gnome-disks")));
    ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    stub.write("#!/bin/sh\n");
    stub.close();
    stub.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    // A candidate that is not executable.
    QFile plain(QDir(path.folder()).filePath(QStringLiteral("partitionmanager")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Apart from the absolute stub folder, these entries are relative (".", "bin") or empty. That
    // folder's candidate lacks execute permission, so no entry yields a match.
    qputenv("PATH", QFile::encodeName(QStringLiteral(".:") + path.folder() + QStringLiteral("::bin")));
    EXPECT_TRUE(SystemToolLauncher::find(SystemTool::diskTool).isEmpty());
    QDir::setCurrent(saved);
}

TEST(SystemToolLauncher, FixedCandidates)
{
    EXPECT_EQ(SystemToolLauncher::candidates(SystemTool::diskTool), (QStringList{"gnome-disks", "partitionmanager"}));
    EXPECT_EQ(SystemToolLauncher::candidates(SystemTool::processViewer),
              (QStringList{"gnome-system-monitor", "plasma-systemmonitor", "ksysguard", "xfce4-taskmanager",
                           "mate-system-monitor"}));
}

}  // namespace
