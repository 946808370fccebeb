#include "iphone/check/IPhoneCheckArchive.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace iphone;

namespace {

const QString unreadable = QString::fromUtf8("记录暂时无法读取，原文件已保留。请重试。");
const QString full = QString::fromUtf8("档案已满，请先删除不再需要的记录。");
const QString saveFailed = QString::fromUtf8("保存失败，现有记录未更改。请重试。");

IPhoneCheckSnapshot snapshotAt(double seconds, QString name = QStringLiteral("iPhone 13"))
{
    IPhoneCheckSnapshot s;
    s.date = Date{seconds};
    s.modelName = std::move(name);
    s.modelCode = QStringLiteral("iPhone14,5");
    s.cycleCount = 100;
    return s;
}

QList<IPhoneCheckArchiveRecord> records(int count)
{
    QList<IPhoneCheckArchiveRecord> list;
    for (int i = 0; i < count; ++i) list.append({QUuid::createUuid(), std::nullopt, snapshotAt(1000.0 - i)});
    return list;
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

class ArchiveTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder = dir.path() + QStringLiteral("/Kestrova/iPhoneChecks");
    QString url = folder + QStringLiteral("/archive-v1.json");

    void putFile(const QByteArray& data)
    {
        QDir().mkpath(folder);
        QFile f(url);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(data), data.size());
    }
    QByteArray fileBytes()
    {
        QFile f(url);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

}  // namespace

TEST_F(ArchiveTest, FirstAddMakesAPrivateFolderAndFile)
{
    IPhoneCheckArchive archive(url);
    EXPECT_FALSE(archive.canWrite());
    archive.load();
    EXPECT_TRUE(archive.canWrite());
    EXPECT_TRUE(archive.records().isEmpty());
    EXPECT_FALSE(archive.error());

    ASSERT_TRUE(archive.add(snapshotAt(10), QStringLiteral("  旧机  ")));
    EXPECT_EQ(modeOf(dir.path() + QStringLiteral("/Kestrova")), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(url), 0600u);

    const QByteArray bytes = fileBytes();
    EXPECT_FALSE(bytes.contains('\n'));
    const QJsonArray array = QJsonDocument::fromJson(bytes).array();
    ASSERT_EQ(array.size(), 1);
    const QString id = array[0].toObject().value("id").toString();
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(array[0].toObject().value("label").toString(), QString::fromUtf8("旧机"));

    IPhoneCheckArchive again(url);
    again.load();
    EXPECT_EQ(again.records(), archive.records());
}

TEST_F(ArchiveTest, AnExistingFolderIsUsedUnchanged)
{
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    IPhoneCheckArchive archive(url);
    archive.load();
    ASSERT_TRUE(archive.add(snapshotAt(1), QString()));
    EXPECT_EQ(modeOf(folder), 0750u);
    EXPECT_EQ(modeOf(url), 0600u);
}

// One size either side of the limit, padded with JSON white space.
TEST_F(ArchiveTest, TheSizeLimitIsExactlyOneMebibyte)
{
    const QByteArray encoded = *IPhoneCheckArchive::encode(records(2));
    for (qint64 size : {qint64(1'048'576), qint64(1'048'577)}) {
        const QByteArray data = encoded + QByteArray(size - encoded.size(), ' ');
        putFile(data);
        IPhoneCheckArchive archive(url);
        archive.load();
        const bool accepted = size == IPhoneCheckArchive::maxBytes;
        EXPECT_EQ(archive.canWrite(), accepted) << size;
        EXPECT_EQ(archive.records().size(), accepted ? 2 : 0) << size;
        if (accepted) continue;
        EXPECT_EQ(archive.error(), unreadable);
        EXPECT_FALSE(archive.add(snapshotAt(5), QString()));
        EXPECT_EQ(archive.error(), unreadable);
        EXPECT_EQ(fileBytes(), data);
    }
}

TEST_F(ArchiveTest, AFileItCannotReadIsNeverReplaced)
{
    QList<IPhoneCheckArchiveRecord> duplicate = records(3);
    duplicate[2].id = duplicate[0].id;
    const std::vector<std::pair<const char*, QByteArray>> files{
        {"51 records", *IPhoneCheckArchive::encode(records(51))},
        {"duplicate id", *IPhoneCheckArchive::encode(duplicate)},
        {"not JSON", QByteArray("[{\"id\":")},
        {"an object", QByteArray("{}")},
        {"no snapshot", QByteArray(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF"}])")},
        {"bad id", QByteArray(R"([{"id":"nope","snapshot":{"date":1,"modelName":"a","modelCode":"b","organizationReported":true}}])")},
    };
    for (const auto& [name, data] : files) {
        putFile(data);
        IPhoneCheckArchive archive(url);
        archive.load();
        EXPECT_FALSE(archive.canWrite()) << name;
        EXPECT_EQ(archive.error(), unreadable) << name;
        EXPECT_FALSE(archive.add(snapshotAt(5), QString())) << name;
        EXPECT_FALSE(archive.remove(QUuid::createUuid())) << name;
        EXPECT_EQ(fileBytes(), data) << name;
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size() == 1) << name;
    }

    // Fixed by hand, a retry makes it writable again.
    IPhoneCheckArchive archive(url);
    archive.load();
    QSignalSpy errors(&archive, &IPhoneCheckArchive::errorChanged);
    archive.load();
    EXPECT_EQ(errors.count(), 0);  // same message again notifies nobody
    putFile(*IPhoneCheckArchive::encode(records(1)));
    archive.load();
    EXPECT_TRUE(archive.canWrite());
    EXPECT_FALSE(archive.error());
    EXPECT_EQ(errors.count(), 1);
}

TEST_F(ArchiveTest, ASymlinkIsNotFollowedNorReplaced)
{
    const QString target = dir.path() + QStringLiteral("/elsewhere.json");
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("[]");
    t.close();
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::link(target, url));
    IPhoneCheckArchive archive(url);
    archive.load();
    EXPECT_FALSE(archive.canWrite());
    EXPECT_FALSE(archive.add(snapshotAt(1), QString()));
    EXPECT_TRUE(QFileInfo(url).isSymLink());
}

TEST_F(ArchiveTest, AFullArchiveRefusesUntilOneIsDeleted)
{
    const QList<IPhoneCheckArchiveRecord> fifty = records(50);
    const QByteArray data = *IPhoneCheckArchive::encode(fifty);
    putFile(data);
    IPhoneCheckArchive archive(url);
    archive.load();
    ASSERT_EQ(archive.records().size(), 50);
    EXPECT_FALSE(archive.add(snapshotAt(2000), QStringLiteral("x")));
    EXPECT_EQ(archive.error(), full);
    EXPECT_EQ(fileBytes(), data);

    ASSERT_TRUE(archive.remove(fifty[10].id));
    EXPECT_FALSE(archive.error());
    ASSERT_TRUE(archive.add(snapshotAt(2000), QStringLiteral("x")));
    EXPECT_EQ(archive.records().size(), 50);
    EXPECT_EQ(archive.records().front().label, QStringLiteral("x"));
}

TEST(IPhoneCheckArchiveLabel, NormalisesWhitespaceAndCutsAtSixtyCharacters)
{
    const QString thumb = QString::fromUtf8("👍🏽");
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {QStringLiteral("  my\tphone \n old  "), QStringLiteral("my phone old")},
        {QString::fromUtf8("旧\u3000手机\u00A0二号"), QString::fromUtf8("旧 手机 二号")},
        {QStringLiteral("a\r\n\r\nb"), QStringLiteral("a b")},
        {QStringLiteral("   "), std::nullopt},
        {QString::fromUtf8("\u3000\t"), std::nullopt},
        {QString(), std::nullopt},
        {QString(70, u'x'), QString(60, u'x')},
        {QString(59, u'x') + thumb + QStringLiteral("yz"), QString(59, u'x') + thumb},
        {QString(59, u'x') + QStringLiteral("  y"), QString(59, u'x') + u' '},  // no trim after the cut
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(IPhoneCheckArchive::normalizedLabel(input), expected) << input.toStdString();
}

TEST_F(ArchiveTest, OrderIsByDateWithTheNewestSaveFirstAmongEquals)
{
    IPhoneCheckArchive archive(url);
    archive.load();
    ASSERT_TRUE(archive.add(snapshotAt(100), QStringLiteral("first")));
    ASSERT_TRUE(archive.add(snapshotAt(100), QStringLiteral("second")));
    ASSERT_TRUE(archive.add(snapshotAt(50), QStringLiteral("older")));
    ASSERT_TRUE(archive.add(snapshotAt(200), QStringLiteral("newest")));
    auto labels = [&archive] {
        QStringList out;
        for (const auto& r : archive.records()) out.append(r.label.value_or(QString()));
        return out;
    };
    EXPECT_EQ(labels(), (QStringList{"newest", "second", "first", "older"}));

    // Equal dates read from the file keep the file's order.
    IPhoneCheckArchive reread(url);
    reread.load();
    EXPECT_EQ(reread.records(), archive.records());

    // Rename keeps the place; an unknown id writes nothing and leaves the message alone.
    ASSERT_TRUE(archive.rename(archive.records()[3].id, QStringLiteral("  renamed ")));
    EXPECT_EQ(labels(), (QStringList{"newest", "second", "first", "renamed"}));
    ASSERT_TRUE(archive.rename(archive.records()[3].id, QStringLiteral(" \t")));
    EXPECT_FALSE(archive.records()[3].label);
    const QByteArray before = fileBytes();
    EXPECT_FALSE(archive.rename(QUuid::createUuid(), QStringLiteral("x")));
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(ArchiveTest, DeletesAndOversizedSaves)
{
    IPhoneCheckArchive archive(url);
    archive.load();
    ASSERT_TRUE(archive.add(snapshotAt(1), QString()));

    // A record too big for the file fails to save and changes nothing.
    const auto before = archive.records();
    EXPECT_FALSE(archive.add(snapshotAt(2, QString(1'100'000, u'x')), QString()));
    EXPECT_EQ(archive.error(), saveFailed);
    EXPECT_EQ(archive.records(), before);

    // Deleting an unknown id rewrites the same list and clears the message.
    EXPECT_TRUE(archive.remove(QUuid::createUuid()));
    EXPECT_FALSE(archive.error());
    EXPECT_EQ(archive.records(), before);

    ASSERT_TRUE(archive.remove(before[0].id));
    EXPECT_EQ(fileBytes(), QByteArray("[]"));
    IPhoneCheckArchive again(url);
    again.load();
    EXPECT_TRUE(again.canWrite());
    EXPECT_TRUE(again.records().isEmpty());
}

TEST_F(ArchiveTest, RecordsFromTheFileKeepLongLabelsAndIgnoreUnknownKeys)
{
    const QString id = QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff");  // lower case is accepted
    putFile(QStringLiteral(R"([{"id":"%1","label":"%2","extra":1,"snapshot":{"date":3.25,"modelName":"a","modelCode":"b","organizationReported":false}},)"
                           R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FE","label":null,"snapshot":{"date":4,"modelName":"a","modelCode":"b","organizationReported":true}}])")
                .arg(id, QString(80, u'L'))
                .toUtf8());
    IPhoneCheckArchive archive(url);
    archive.load();
    ASSERT_EQ(archive.records().size(), 2);
    EXPECT_EQ(archive.records()[0].snapshot.date, Date{4});  // sorted newest first
    EXPECT_FALSE(archive.records()[0].label);
    EXPECT_EQ(archive.records()[1].label->size(), 80);
}

// A hand-edited archive within its size limit: a name of 400,000 stacked accents, direction marks in
// a label and an unbroken vendor, and numbers no phone reports. What comes back is short, clean and sane.
TEST_F(ArchiveTest, HandEditedTextsAndNumbersComeBackBounded)
{
    QJsonObject snapshot{{"date", 700000000.0}, {"modelName", QStringLiteral("A") + QString(400000, QChar(0x0301))},
                         {"modelCode", QString(1000, u'c')}, {"organizationReported", false},
                         {"storageVendor", QChar(0x202E) + QString(2000, u'v') + QStringLiteral("\n")},
                         {"cycleCount", -5}, {"designCapacity", 2'000'000'000}, {"fullChargeCapacity", 2500},
                         {"batteryHealth", -3.0}, {"storageCapacity", -1}, {"kernelPanics", -2}, {"appCrashes", 4},
                         {"profiles", 2}};
    QJsonObject record{{"id", "6F9619FF-8B86-D011-B42D-00C04FC964FE"}, {"snapshot", snapshot},
                       {"label", QChar(0x202E) + QStringLiteral("Mine") + QChar(0x2066)}};
    putFile(QJsonDocument(QJsonArray{record}).toJson(QJsonDocument::Compact));
    IPhoneCheckArchive archive(url);
    archive.load();
    ASSERT_EQ(archive.records().size(), 1);
    const IPhoneCheckArchiveRecord& r = archive.records()[0];
    EXPECT_EQ(r.label, QStringLiteral("Mine"));
    EXPECT_EQ(r.snapshot.modelName, QString(QChar(QChar::ReplacementCharacter)));
    EXPECT_EQ(r.snapshot.modelCode, QString(IPhoneCheckSnapshot::longestStoredText, u'c'));
    EXPECT_EQ(r.snapshot.storageVendor, QString(IPhoneCheckSnapshot::longestStoredText, u'v'));
    EXPECT_FALSE(r.snapshot.cycleCount);
    EXPECT_FALSE(r.snapshot.designCapacity);
    EXPECT_FALSE(r.snapshot.batteryHealth);
    EXPECT_FALSE(r.snapshot.storageCapacity);
    EXPECT_FALSE(r.snapshot.kernelPanics);
    EXPECT_EQ(r.snapshot.fullChargeCapacity, 2500);
    EXPECT_EQ(r.snapshot.appCrashes, 4);
    EXPECT_EQ(r.snapshot.profiles, 2);
    EXPECT_EQ(text(IPhoneSnapshotField::cycles, r.snapshot), std::nullopt);  // shown as "未读取"
}

TEST(IPhoneCheckArchiveLocation, LivesInTheDataFolder)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    EXPECT_EQ(IPhoneCheckArchive::defaultURL(), home.path() + QStringLiteral("/Kestrova/iPhoneChecks/archive-v1.json"));
    qunsetenv("XDG_DATA_HOME");
}
