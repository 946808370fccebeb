#include "platform/Date.h"
#include "platform/Uuid.h"
#include "platform/Xdg.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
