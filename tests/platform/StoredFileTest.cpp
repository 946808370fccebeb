#include "platform/Settings.h"
#include "platform/StoredFile.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(StoredFile, AFailedAppendLeavesTheFileAsItWas)
{
    const QString path = testenv::testPath(".jsonl");
    ASSERT_TRUE(platform::appendToStoredFile(path, "first line\n"));
    // The file-size limit stands in for a full disk: the write stops part way.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool appended = platform::appendToStoredFile(path, "a second line that does not fit\n");
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(appended);
    EXPECT_EQ(contentOf(path), "first line\n");
}

TEST(StoredFile, NeitherReadsNorAppendsThroughASymlinkOrAFifo)
{
    const QString target = testenv::testPath("-target");
    ASSERT_TRUE(platform::appendToStoredFile(target, "theirs\n"));
    const QString link = testenv::testPath("-link");
    ASSERT_TRUE(QFile::link(target, link));
    const QString fifo = testenv::testPath("-fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    for (const QString& path : {link, fifo}) {
        QByteArray out;
        EXPECT_EQ(platform::readStoredFile(path, 1024, out), platform::StoredRead::unreadable) << path.toStdString();
        EXPECT_FALSE(platform::appendToStoredFile(path, "ours\n"));
    }
    EXPECT_EQ(contentOf(target), "theirs\n");
    QByteArray out;
    EXPECT_EQ(platform::readStoredFile(testenv::testPath("-none"), 1024, out), platform::StoredRead::missing);
    EXPECT_EQ(platform::readStoredFile(target, 6, out), platform::StoredRead::unreadable);  // 7 bytes
    EXPECT_EQ(platform::readStoredFile(target, 7, out), platform::StoredRead::read);
    EXPECT_EQ(out, "theirs\n");
}

TEST(StoredFile, KeepsTheNewestFewCopiesMovedAside)
{
    const QString folder = testenv::testPath();
    QDir().mkpath(folder);
    const QString path = folder + "/alert-events.json";
    for (int i = 0; i < platform::keptAsideCopies + 2; ++i) {
        ASSERT_TRUE(platform::appendToStoredFile(path, QByteArray::number(i)));
        ASSERT_TRUE(platform::moveAside(path));
        EXPECT_FALSE(QFile::exists(path));
    }
    const QStringList kept = QDir(folder).entryList({"alert-events.json.unreadable-*"}, QDir::Files, QDir::Name);
    ASSERT_EQ(kept.size(), platform::keptAsideCopies);
    QStringList contents;
    for (const QString& name : kept) contents << QString::fromUtf8(contentOf(folder + "/" + name));
    contents.sort();
    EXPECT_EQ(contents, (QStringList{"2", "3", "4"}));
    EXPECT_TRUE(platform::moveAside(path));  // nothing there: done
}

TEST(StoredFile, ASettingsFileThatIsAFifoIsMovedAsideInsteadOfHangingTheStart)
{
    const QString folder = testenv::testPath();
    QDir().mkpath(folder);
    const QString path = folder + "/Kestrova.conf";
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    platform::Settings settings(path);
    settings.setValue("menubar.items", "cpu");
    EXPECT_EQ(settings.stringValue("menubar.items"), "cpu");
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(QDir(folder).entryList({"Kestrova.conf.unreadable-*"}, QDir::System).size(), 1);
}

}  // namespace
