#include "platform/Date.h"
#include "platform/Uuid.h"
#include "platform/Xdg.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

TEST(Xdg, FoldersFollowTheEnvironment)
{
    EXPECT_EQ(platform::dataDir(), testenv::scratchDir() + "/data/Kestrova");
    EXPECT_EQ(platform::cacheDir(), testenv::scratchDir() + "/cache/Kestrova");
    EXPECT_EQ(platform::configDir(), testenv::scratchDir() + "/config/Kestrova");
}

TEST(Xdg, AtomicWriteReplacesWholeOrLeavesThePreviousFile)
{
    const QString dir = testenv::scratchDir() + "/atomic";
    ASSERT_TRUE(platform::ensureDirectory(dir, 0700));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const QString file = dir + "/a.json";
    ASSERT_TRUE(platform::writeFileAtomically(file, "first", 0600));
    ASSERT_TRUE(platform::writeFileAtomically(file, "second", 0600));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "second");
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A folder where the file should be: the write fails and leaves no temporary file behind.
    QDir().mkpath(dir + "/blocked.json");
    EXPECT_FALSE(platform::writeFileAtomically(dir + "/blocked.json", "x"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

void link(const QString& to, const QString& at)
{
    ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()), 0);
}

// Another user of this machine: changing an owner to it takes root.
constexpr uid_t otherUser = 65534;

void own(const QString& path, uid_t owner)
{
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), owner, gid_t(-1)), 0) << path.toStdString();
}

// A shared folder like /tmp (sticky, anyone may write), the user's own file in a private one, and a link
// in the shared folder that names it.
void sharedFolderWithALink(const QString& d, mode_t shared)
{
    QDir().mkpath(d + "/shared");
    ASSERT_EQ(::chmod(QFile::encodeName(d + "/shared").constData(), shared), 0);
    testenv::writeFile((d + "/own/notes.txt").toStdString(), "old");
    ::chmod(QFile::encodeName(d + "/own/notes.txt").constData(), 0600);
    link(d + "/own/notes.txt", d + "/shared/ca.pem");
}

}  // namespace

// A file the user chose: a new one gets what the umask allows, a replaced one keeps its mode, a link
// stays a link and its target takes the text, and any name the folder takes can be written; a loop, a
// device or a link that another user planted in a shared folder fails and changes nothing.
TEST(Xdg, AChosenFileFollowsTheUmaskItsOldModeAndItsLink)
{
    std::string longest;
    for (int i = 0; i < 85; ++i) longest += "字";
    const std::string tooLong = longest + "a";
    const struct {
        const char* name;
        mode_t umask;
        std::function<void(const QString& dir)> before;
        const char* written;  // the path written, in the case's folder
        bool ok;
        int error;
        const char* holder;  // where the text lands (or, on failure, what must be unchanged)
        mode_t mode;          // the holder's mode afterwards
        bool needsRoot = false;
    } cases[] = {
        {"new under 077", 077, [](const QString&) {}, "a.png", true, 0, "a.png", 0600},
        {"new under 022", 022, [](const QString&) {}, "a.png", true, 0, "a.png", 0644},
        {"new under 002", 002, [](const QString&) {}, "a.png", true, 0, "a.png", 0664},
        {"replaced keeps 0640 under 022", 022,
         [](const QString& d) {
             testenv::writeFile((d + "/a.png").toStdString(), "old");
             ::chmod(QFile::encodeName(d + "/a.png").constData(), 0640);
         },
         "a.png", true, 0, "a.png", 0640},
        {"replaced keeps 0644 under 077", 077,
         [](const QString& d) {
             testenv::writeFile((d + "/a.png").toStdString(), "old");
             ::chmod(QFile::encodeName(d + "/a.png").constData(), 0644);
         },
         "a.png", true, 0, "a.png", 0644},
        {"through a relative link into another folder", 022,
         [](const QString& d) {
             testenv::writeFile((d + "/real/a.png").toStdString(), "old");
             ::chmod(QFile::encodeName(d + "/real/a.png").constData(), 0600);
             link("real/a.png", d + "/link.png");
         },
         "link.png", true, 0, "real/a.png", 0600},
        {"through a chain of absolute links", 022,
         [](const QString& d) {
             testenv::writeFile((d + "/a.png").toStdString(), "old");
             link(d + "/a.png", d + "/one.png");
             link(d + "/one.png", d + "/two.png");
         },
         "two.png", true, 0, "a.png", 0644},
        {"a dangling link makes the file it names", 077,
         [](const QString& d) {
             QDir().mkpath(d + "/real");
             link("real/new.png", d + "/link.png");
         },
         "link.png", true, 0, "real/new.png", 0600},
        {"a dangling link into a missing folder", 022, [](const QString& d) { link("gone/new.png", d + "/link.png"); },
         "link.png", false, ENOENT, "gone/new.png", 0},
        {"a loop of links", 022,
         [](const QString& d) {
             link("b.png", d + "/a.png");
             link("a.png", d + "/b.png");
         },
         "a.png", false, ELOOP, "a.png", S_IFLNK | 0777},
        {"a pipe is not replaced", 022,
         [](const QString& d) { ASSERT_EQ(::mkfifo(QFile::encodeName(d + "/a.png").constData(), 0600), 0); },
         "a.png", false, EINVAL, "a.png", S_IFIFO | 0600},
        {"a folder", 022, [](const QString& d) { QDir().mkpath(d + "/a.png"); }, "a.png", false, EISDIR, "a.png",
         S_IFDIR | 0755},
        // A name as long as the folder takes: the temporary file's name may not be longer.
        {"a name of 255 bytes", 022, [](const QString&) {}, longest.c_str(), true, 0, longest.c_str(), 0644},
        {"a name of 256 bytes", 022, [](const QString&) {}, tooLong.c_str(), false, ENAMETOOLONG, tooLong.c_str(), 0},
        // Links in a shared folder: followed only as the kernel's protected-symlinks rule allows.
        {"the user's own link in a shared folder", 022, [](const QString& d) { sharedFolderWithALink(d, 01777); },
         "shared/ca.pem", true, 0, "own/notes.txt", 0600},
        {"a link another user planted in a shared folder", 022,
         [](const QString& d) {
             sharedFolderWithALink(d, 01777);
             own(d + "/shared/ca.pem", otherUser);
         },
         "shared/ca.pem", false, platform::plantedLinkError, "own/notes.txt", S_IFREG | 0600, true},
        {"a link of the shared folder's owner", 022,
         [](const QString& d) {
             sharedFolderWithALink(d, 01777);
             own(d + "/shared", otherUser);
             own(d + "/shared/ca.pem", otherUser);
         },
         "shared/ca.pem", true, 0, "own/notes.txt", 0600, true},
        {"another user's link in a folder anyone may write to but not sticky", 022,
         [](const QString& d) {
             sharedFolderWithALink(d, 0777);
             own(d + "/shared/ca.pem", otherUser);
         },
         "shared/ca.pem", true, 0, "own/notes.txt", 0600, true},
        {"another user's link in a sticky folder only some may write to", 022,
         [](const QString& d) {
             sharedFolderWithALink(d, 01775);
             own(d + "/shared/ca.pem", otherUser);
         },
         "shared/ca.pem", true, 0, "own/notes.txt", 0600, true},
        {"another user's link further down a chain", 022,
         [](const QString& d) {
             sharedFolderWithALink(d, 01777);
             link(d + "/shared/ca.pem", d + "/first.pem");
             own(d + "/shared/ca.pem", otherUser);
         },
         "first.pem", false, platform::plantedLinkError, "own/notes.txt", S_IFREG | 0600, true},
    };
    const mode_t saved = ::umask(022);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        // Another owner takes root; without it the row can't be set up.
        if (c.needsRoot && ::geteuid() != 0) continue;
        const QString dir = testenv::testPath(QString::number(n));
        ASSERT_TRUE(QDir().mkpath(dir));
        ::umask(022);
        c.before(dir);
        ::umask(c.umask);
        errno = 0;
        const bool ok = platform::writeChosenFileAtomically(dir + '/' + c.written, "new");
        const int error = errno;
        ::umask(022);
        EXPECT_EQ(ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(error, c.error);
        }
        const QString holder = dir + '/' + c.holder;
        if (c.ok) {
            EXPECT_EQ(contents(holder), "new");
            EXPECT_EQ(modeOf(holder), S_IFREG | c.mode);
        } else {
            EXPECT_EQ(modeOf(holder), c.mode);
            if (S_ISREG(c.mode)) {
                EXPECT_EQ(contents(holder), "old");
            }
        }
        // A link written through is still a link, and no temporary file is left anywhere.
        if (QString(c.written) != c.holder) {
            EXPECT_TRUE(S_ISLNK(modeOf(dir + '/' + c.written)));
        }
        QDirIterator files(dir, {QStringLiteral(".*.??????")}, QDir::Files | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        EXPECT_FALSE(files.hasNext()) << files.next().toStdString();
    }
    ::umask(saved);
}

// The program's own files stay private whatever the umask, and a link in their place is replaced, not
// followed out of the program's folder.
TEST(Xdg, AProgramFileStaysPrivateAndReplacesALink)
{
    const QString dir = testenv::testPath();
    ASSERT_TRUE(QDir().mkpath(dir));
    testenv::writeFile((dir + "/elsewhere").toStdString(), "theirs");
    link(dir + "/elsewhere", dir + "/own.json");
    const mode_t saved = ::umask(0);
    EXPECT_TRUE(platform::writeFileAtomically(dir + "/own.json", "ours", 0600));
    ::umask(saved);
    EXPECT_EQ(modeOf(dir + "/own.json"), S_IFREG | 0600);
    EXPECT_EQ(contents(dir + "/own.json"), "ours");
    EXPECT_EQ(contents(dir + "/elsewhere"), "theirs");
}

TEST(Date, SecondsSince2001AndJson)
{
    EXPECT_EQ(Date::fromUnix(978307200.0).seconds, 0);
    EXPECT_EQ(Date{60}.toDateTime().toString(Qt::ISODate), "2001-01-01T00:01:00Z");
    EXPECT_EQ(platform::dateFromJson(platform::dateToJson(Date{123.5})), Date{123.5});
    EXPECT_TRUE(platform::dateToJson(Date{std::nan("")}).isUndefined());
    EXPECT_EQ(platform::dateFromJson(QJsonValue("12")), std::nullopt);
}

TEST(Uuid, UpperCaseTextRoundTrip)
{
    QUuid id = platform::newUuid();
    QString text = platform::uuidText(id);
    EXPECT_EQ(text, text.toUpper());
    EXPECT_EQ(text.size(), 36);
    EXPECT_EQ(platform::uuidFromText(text), id);
    EXPECT_EQ(platform::uuidFromText(text.toLower()), id);
    EXPECT_EQ(platform::uuidFromText("nope"), std::nullopt);
}
