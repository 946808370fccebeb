#include "testing/FakeClock.h"
#include "ReportFixtures.h"

#include "iphone/check/IPhoneReportPDF.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace iphone;

namespace {

const Date now = Date::fromUnix(1'760'000'000);

void writeFile(const QString& path, double ageSeconds)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
    file.close();
    const double when = (now - ageSeconds).toUnix();
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time_t(when);
    times[0].tv_nsec = times[1].tv_nsec = long((when - double(time_t(when))) * 1e9);
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

void ageLink(const QString& path, double ageSeconds)
{
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time_t((now - ageSeconds).toUnix());
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

TEST(IPhoneReportFiles, CleanupRemovesOnlyAgedRegularReportFiles)
{
    const QString folder = testenv::testPath();
    ASSERT_TRUE(QDir().mkpath(folder));
    const double day = IPhoneReportPDF::maximumFileAge;
    struct Entry {
        const char* name;
        double age;
        bool removed;
    };
    const Entry files[] = {
        {"Kestrova-iPhone-AGED.pdf", day + 1, true},
        {"Kestrova-iPhone-JUST-AGED.pdf", day + 0.01, true},
        {"Kestrova-iPhone-EXACTLY-A-DAY.pdf", day, false},
        {"Kestrova-iPhone-FRESH.pdf", day - 1, false},
        {"Kestrova-iPhone-CAPITALS.PDF", day * 3, false},
        {"Kestrova-iPhone-OTHER.pdf.bak", day * 3, false},
        {"Kestrova-iPhone-noextension", day * 3, false},
        {"Other-iPhone-X.pdf", day * 3, false},
        {".Kestrova-iPhone-HIDDEN.pdf", day * 3, false},
        {"kestrova-iphone-lower.pdf", day * 3, false},
        {"target.pdf", day * 3, false},
    };
    for (const Entry& e : files) writeFile(folder + QLatin1Char('/') + QString::fromUtf8(e.name), e.age);
    // A folder and a symlink named like reports are not regular files; the link's target stays too.
    ASSERT_TRUE(QDir().mkdir(folder + QStringLiteral("/Kestrova-iPhone-FOLDER.pdf")));
    writeFile(folder + QStringLiteral("/Kestrova-iPhone-FOLDER.pdf/inside.pdf"), day * 3);
    ASSERT_TRUE(QFile::link(QStringLiteral("target.pdf"), folder + QStringLiteral("/Kestrova-iPhone-LINK.pdf")));
    ageLink(folder + QStringLiteral("/Kestrova-iPhone-LINK.pdf"), day * 3);

    IPhoneReportPDF::removeOldFiles(folder, now);

    const QStringList left = entries(folder);
    for (const Entry& e : files) EXPECT_EQ(left.contains(QString::fromUtf8(e.name)), !e.removed) << e.name;
    EXPECT_TRUE(left.contains(QStringLiteral("Kestrova-iPhone-FOLDER.pdf")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Kestrova-iPhone-FOLDER.pdf/inside.pdf")));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Kestrova-iPhone-LINK.pdf")).isSymLink());

    // A folder that can't be listed is no failure.
    IPhoneReportPDF::removeOldFiles(folder + QStringLiteral("/missing"), now);
}

TEST(IPhoneReportFiles, MakeFileWritesAPrivateReportInAPrivateFolder)
{
    const QString root = testenv::testPath();
    const QString folder = root + QStringLiteral("/cache/Kestrova/iPhoneCheckPDF");
    platform::FakeClock clock(now);
    const auto request = IPhoneReportPDF::Request::single(reportfixture::laterSnapshot());

    const auto made = IPhoneReportPDF::makeFile(request, folder, clock);
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(made.value(), folder + QLatin1Char('/') + IPhoneReportPDF::fileName(request.id));
    for (const QString& made : {root, root + QStringLiteral("/cache"), root + QStringLiteral("/cache/Kestrova"), folder})
        EXPECT_EQ(modeOf(made), 0700u) << made.toStdString();
    EXPECT_EQ(modeOf(made.value()), 0600u);
    QFile file(made.value());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF-"));

    // The same request again rewrites its file; a new request gets a file of its own, and an aged
    // report goes when it is made.
    writeFile(folder + QStringLiteral("/Kestrova-iPhone-OLD.pdf"), IPhoneReportPDF::maximumFileAge + 60);
    ASSERT_TRUE(IPhoneReportPDF::makeFile(request, folder, clock).ok());
    EXPECT_EQ(entries(folder), QStringList{IPhoneReportPDF::fileName(request.id)});
    const auto second = IPhoneReportPDF::Request::single(reportfixture::laterSnapshot());
    ASSERT_TRUE(IPhoneReportPDF::makeFile(second, folder, clock).ok());
    EXPECT_EQ(entries(folder).size(), 2);

    // An existing folder is used as it is.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    EXPECT_TRUE(IPhoneReportPDF::makeFile(second, folder, clock).ok());
    EXPECT_EQ(modeOf(folder), 0755u);
}

TEST(IPhoneReportFiles, FailuresNameWhatFailed)
{
    const QString root = testenv::testPath();
    ASSERT_TRUE(QDir().mkpath(root));
    platform::FakeClock clock(now);
    const auto request = IPhoneReportPDF::Request::single(reportfixture::laterSnapshot());

    // A file where the folder should be.
    writeFile(root + QStringLiteral("/blocked"), 0);
    const auto noFolder = IPhoneReportPDF::makeFile(request, root + QStringLiteral("/blocked/iPhoneCheckPDF"), clock);
    ASSERT_FALSE(noFolder.ok());
    EXPECT_EQ(noFolder.error(), IPhoneReportPDF::FileError::folder);
    const auto notAFolder = IPhoneReportPDF::makeFile(request, root + QStringLiteral("/blocked"), clock);
    ASSERT_FALSE(notAFolder.ok());
    EXPECT_EQ(notAFolder.error(), IPhoneReportPDF::FileError::folder);

    // A folder in the report's place can't be replaced; once it is gone the same request succeeds.
    const QString folder = root + QStringLiteral("/reports");
    ASSERT_TRUE(QDir().mkpath(folder + QLatin1Char('/') + IPhoneReportPDF::fileName(request.id)));
    const auto noWrite = IPhoneReportPDF::makeFile(request, folder, clock);
    ASSERT_FALSE(noWrite.ok());
    EXPECT_EQ(noWrite.error(), IPhoneReportPDF::FileError::write);
    EXPECT_EQ(entries(folder), QStringList{IPhoneReportPDF::fileName(request.id)});  // no temporary left
    ASSERT_TRUE(QDir(folder).rmdir(IPhoneReportPDF::fileName(request.id)));
    EXPECT_TRUE(IPhoneReportPDF::makeFile(request, folder, clock).ok());
}
