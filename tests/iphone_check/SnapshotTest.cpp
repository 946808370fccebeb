#include "iphone/check/IPhoneCheckSnapshot.h"

#include <QJsonDocument>
#include <QLocale>
#include <gtest/gtest.h>

using namespace iphone;

namespace {

IPhoneReport fullReport()
{
    IPhoneReport r;
    r.productType = QStringLiteral("iPhone15,2");
    r.productName = QStringLiteral("iPhone 14 Pro");
    r.iosVersion = QStringLiteral("17.4.1");
    r.partNumber = QStringLiteral("MQ0F3CH/A");
    r.isActivated = true;
    r.isSupervised = false;
    r.managingOrganization = QStringLiteral("Acme 管理部");
    r.profileCount = 2;
    r.cameras = {{QStringLiteral("Back"), true}, {QStringLiteral("Front"), false}, {QStringLiteral("Tele"), true}};
    r.designCapacity = 3000;
    r.fullChargeCapacity = 3150;
    r.cycleCount = 412;
    r.flashVendor = QStringLiteral("Kioxia");
    r.flashCapacity = 128'000'000'000;
    r.crashLogs = CrashLogSummary{3, 1, 2, 40, Date{7.25e8}};
    r.readAt = Date{7.5e8 + 0.123456789};
    return r;
}

}  // namespace

TEST(IPhoneCheckSnapshot, TakesTheReportsValuesAndShowsThemInRows)
{
    const IPhoneCheckSnapshot s = IPhoneCheckSnapshot::fromReport(fullReport());
    ASSERT_TRUE(s.batteryHealth);
    EXPECT_DOUBLE_EQ(*s.batteryHealth, 1.05);
    EXPECT_TRUE(s.organizationReported);
    EXPECT_EQ(s.camerasRead, 3);
    EXPECT_EQ(s.camerasUnrecognized, 1);

    const std::vector<std::pair<IPhoneSnapshotField, const char*>> rows{
        {IPhoneSnapshotField::system, "iOS 17.4.1"},
        {IPhoneSnapshotField::partNumber, "MQ0F3CH/A"},
        {IPhoneSnapshotField::batteryHealth, "105%"},
        {IPhoneSnapshotField::cycles, "412 次"},
        {IPhoneSnapshotField::designed, "3000 mAh"},
        {IPhoneSnapshotField::fullCharge, "3150 mAh"},
        {IPhoneSnapshotField::storage, "128 GB"},
        {IPhoneSnapshotField::vendor, "Kioxia"},
        {IPhoneSnapshotField::activated, "已激活"},
        {IPhoneSnapshotField::supervised, "否"},
        {IPhoneSnapshotField::organization, "已读取，名称隐藏"},
        {IPhoneSnapshotField::profiles, "2 个"},
        {IPhoneSnapshotField::cameras, "3 个"},
        {IPhoneSnapshotField::camerasUnrecognized, "1 个"},
        {IPhoneSnapshotField::panics, "3 次"},
        {IPhoneSnapshotField::resets, "2 次"},
        {IPhoneSnapshotField::crashes, "40 次"},
    };
    for (const auto& [field, expected] : rows)
        EXPECT_EQ(text(field, s), QString::fromUtf8(expected)) << rawValue(field).toStdString();
    EXPECT_EQ(text(IPhoneSnapshotField::oldestLog, s), QString::fromUtf8("2023年12月23日"));
}

TEST(IPhoneCheckSnapshot, AbsentValuesGiveNoText)
{
    IPhoneReport r;  // nothing read
    IPhoneCheckSnapshot s = IPhoneCheckSnapshot::fromReport(r);
    EXPECT_FALSE(s.camerasRead);
    EXPECT_FALSE(s.camerasUnrecognized);
    EXPECT_FALSE(s.kernelPanics);
    EXPECT_FALSE(s.oldestLog);
    for (IPhoneSnapshotField field : allSnapshotFields)
        EXPECT_FALSE(text(field, s)) << rawValue(field).toStdString();

    r.designCapacity = 0;
    r.fullChargeCapacity = 2000;
    EXPECT_FALSE(IPhoneCheckSnapshot::fromReport(r).batteryHealth);
    r.designCapacity = 3000;
    r.fullChargeCapacity.reset();
    EXPECT_FALSE(IPhoneCheckSnapshot::fromReport(r).batteryHealth);
    r.fullChargeCapacity = -10;
    EXPECT_FALSE(IPhoneCheckSnapshot::fromReport(r).batteryHealth);

    // An empty crash summary is zero counts; zero bytes has its own text.
    r.crashLogs = CrashLogSummary{};
    r.flashCapacity = 0;
    r.cameras = {{QStringLiteral("Back"), true}};
    s = IPhoneCheckSnapshot::fromReport(r);
    EXPECT_EQ(text(IPhoneSnapshotField::panics, s), QString::fromUtf8("0 次"));
    EXPECT_FALSE(text(IPhoneSnapshotField::oldestLog, s));
    EXPECT_EQ(text(IPhoneSnapshotField::storage, s), QStringLiteral("0 KB"));
    EXPECT_EQ(text(IPhoneSnapshotField::camerasUnrecognized, s), QString::fromUtf8("0 个"));
}

TEST(IPhoneCheckSnapshot, PercentRoundsHalfToEven)
{
    IPhoneCheckSnapshot s;
    s.batteryHealth = 0.873;
    EXPECT_EQ(text(IPhoneSnapshotField::batteryHealth, s), QStringLiteral("87%"));
    s.batteryHealth = 0.125;  // 12.5 exactly: to the even neighbour
    EXPECT_EQ(text(IPhoneSnapshotField::batteryHealth, s), QStringLiteral("12%"));
    s.batteryHealth = 0.375;
    EXPECT_EQ(text(IPhoneSnapshotField::batteryHealth, s), QStringLiteral("38%"));
}

TEST(IPhoneCheckSnapshot, CapsCountCharactersNotCodeUnits)
{
    IPhoneReport r;
    const QString thumb = QString::fromUtf8("👍🏽");  // four UTF-16 units, one character
    const QString flag = QString::fromUtf8("🇨🇳");
    r.productName = QString(127, u'a') + thumb + QStringLiteral("tail");
    r.productType = QString(63, u'b') + flag + flag;
    r.iosVersion = QString(200, u'9');
    r.partNumber = QStringLiteral("short");
    const IPhoneCheckSnapshot s = IPhoneCheckSnapshot::fromReport(r);
    EXPECT_EQ(s.modelName, QString(127, u'a') + thumb);
    EXPECT_EQ(s.modelCode, QString(63, u'b') + flag);
    EXPECT_EQ(s.systemVersion, QString(32, u'9'));
    EXPECT_EQ(s.partNumber, QStringLiteral("short"));
}

TEST(IPhoneCheckSnapshot, JsonRoundTripKeepsEveryValueAndNeverTheOrganization)
{
    const IPhoneCheckSnapshot s = IPhoneCheckSnapshot::fromReport(fullReport());
    auto object = s.toJson();
    ASSERT_TRUE(object);
    const QByteArray bytes = QJsonDocument(*object).toJson(QJsonDocument::Compact);
    EXPECT_FALSE(bytes.contains("Acme"));
    EXPECT_FALSE(bytes.contains("null"));
    EXPECT_EQ(object->value("organizationReported"), QJsonValue(true));

    auto back = IPhoneCheckSnapshot::fromJson(QJsonDocument::fromJson(bytes).object());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->date, s.date);  // exact: a saved check is matched to the live read by date
    EXPECT_EQ(*back, s);

    IPhoneCheckSnapshot bare;  // absent values are left out
    auto bareObject = bare.toJson();
    ASSERT_TRUE(bareObject);
    EXPECT_EQ(bareObject->keys(), (QStringList{"date", "modelCode", "modelName", "organizationReported"}));

    bare.batteryHealth = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(bare.toJson());
}

TEST(IPhoneCheckSnapshot, ReadingRequiresTheFourKeysAndRefusesWrongTypes)
{
    const QJsonObject minimal = QJsonDocument::fromJson(
        R"({"date":1.5,"modelName":"n","modelCode":"c","organizationReported":false,"extra":[1],"kernelPanics":null})")
                                    .object();
    auto s = IPhoneCheckSnapshot::fromJson(minimal);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->kernelPanics);
    EXPECT_FALSE(s->oldestLog);

    for (const char* key : {"date", "modelName", "modelCode", "organizationReported"}) {
        QJsonObject missing = minimal;
        missing.remove(key);
        EXPECT_FALSE(IPhoneCheckSnapshot::fromJson(missing)) << key;
    }
    const std::vector<std::pair<const char*, QJsonValue>> wrong{
        {"modelCode", 5}, {"date", "yesterday"}, {"cycleCount", "412"}, {"cycleCount", 1.5},
        {"activated", 1}, {"systemVersion", 17}, {"oldestLog", true},
    };
    for (const auto& [key, value] : wrong) {
        QJsonObject bad = minimal;
        bad.insert(key, value);
        EXPECT_FALSE(IPhoneCheckSnapshot::fromJson(bad)) << key;
    }
    // Long texts read from a file stay as read.
    QJsonObject longName = minimal;
    longName.insert("modelName", QString(300, u'x'));
    EXPECT_EQ(IPhoneCheckSnapshot::fromJson(longName)->modelName.size(), 300);
}

// Figures a hand edit leaves in an archived check, beyond what any phone holds: each reads as not read
// and its row shows no text. The ends of each range are honest and stay.
TEST(IPhoneCheckSnapshot, ArchivedFiguresBeyondAnyPhoneReadAsNotRead)
{
    const QJsonObject base{{"date", 7e8}, {"modelName", "iPhone 14 Pro"}, {"modelCode", "iPhone15,2"},
                           {"organizationReported", false}, {"camerasRead", 3}};
    struct Figure {
        const char* key;
        double value;
        IPhoneSnapshotField row;
        std::optional<QString> text;  // what the row shows; none for not read
    };
    const Figure figures[] = {
        {"batteryHealth", 999, IPhoneSnapshotField::batteryHealth, std::nullopt},  // "99900%"
        {"batteryHealth", 2.0001, IPhoneSnapshotField::batteryHealth, std::nullopt},
        {"batteryHealth", 2, IPhoneSnapshotField::batteryHealth, "200%"},
        {"batteryHealth", 0, IPhoneSnapshotField::batteryHealth, "0%"},
        {"kernelPanics", 9007199254740992.0, IPhoneSnapshotField::panics, std::nullopt},  // 2^53
        {"kernelPanics", 100'001, IPhoneSnapshotField::panics, std::nullopt},
        {"kernelPanics", 100'000, IPhoneSnapshotField::panics, "100000 次"},
        {"systemResets", 1e12, IPhoneSnapshotField::resets, std::nullopt},
        {"appCrashes", -1, IPhoneSnapshotField::crashes, std::nullopt},
        {"appCrashes", 0, IPhoneSnapshotField::crashes, "0 次"},
        {"profiles", 1e12, IPhoneSnapshotField::profiles, std::nullopt},
        {"profiles", 10'000, IPhoneSnapshotField::profiles, "10000 个"},
        {"camerasRead", 65, IPhoneSnapshotField::cameras, std::nullopt},
        {"camerasUnrecognized", 4, IPhoneSnapshotField::camerasUnrecognized, std::nullopt},  // of 3 read
        {"camerasUnrecognized", 3, IPhoneSnapshotField::camerasUnrecognized, "3 个"},
    };
    for (const Figure& f : figures) {
        QJsonObject o = base;
        o.insert(QLatin1String(f.key), f.value);
        const auto s = IPhoneCheckSnapshot::fromJson(o);
        ASSERT_TRUE(s) << f.key << ' ' << f.value;
        EXPECT_EQ(text(f.row, *s), f.text) << f.key << ' ' << f.value;
    }
}

// The same bounds hold for a check made from a read: in-range capacities of 1 and 100,000 mAh give no
// battery health, and counts beyond any phone are left out.
TEST(IPhoneCheckSnapshot, ImplausibleFiguresOfAReadAreNotArchived)
{
    IPhoneReport r = fullReport();
    r.designCapacity = 1;
    r.fullChargeCapacity = 100'000;
    r.profileCount = 1'000'000'000'000;
    r.crashLogs = CrashLogSummary{std::int64_t(1) << 53, 0, 2, 40, std::nullopt};
    const IPhoneCheckSnapshot s = IPhoneCheckSnapshot::fromReport(r);
    EXPECT_FALSE(s.batteryHealth);
    EXPECT_FALSE(s.profiles);
    EXPECT_FALSE(s.kernelPanics);
    EXPECT_EQ(s.designCapacity, 1);
    EXPECT_EQ(s.appCrashes, 40);
}

// A model name or code that shows nothing (only direction marks, format characters or spaces) stands in
// as a read without one would: the name becomes the code, the code "iPhone".
TEST(IPhoneCheckSnapshot, ModelTextsThatShowNothingTakeTheFallback)
{
    const QString invisible = QChar(0x202E) + QString(QChar(0x200B)) + QChar(0x2066) + QStringLiteral(" ");
    const std::tuple<QString, QString, QString, QString> cases[] = {
        {invisible, "iPhone15,2", "iPhone15,2", "iPhone15,2"},
        {invisible, invisible, "iPhone", "iPhone"},
        {"iPhone 14 Pro", invisible, "iPhone 14 Pro", "iPhone"},
    };
    for (const auto& [name, code, shownName, shownCode] : cases) {
        const auto s = IPhoneCheckSnapshot::fromJson(
            QJsonObject{{"date", 7e8}, {"modelName", name}, {"modelCode", code}, {"organizationReported", false}});
        ASSERT_TRUE(s);
        EXPECT_EQ(s->modelName, shownName);
        EXPECT_EQ(s->modelCode, shownCode);
    }
}

TEST(IPhoneSnapshotField, RawValuesMatchExactly)
{
    EXPECT_EQ(allSnapshotFields.size(), 18u);
    for (IPhoneSnapshotField field : allSnapshotFields) {
        EXPECT_EQ(snapshotFieldFromRaw(rawValue(field)), field);
        EXPECT_FALSE(title(field).isEmpty());
    }
    EXPECT_FALSE(snapshotFieldFromRaw(QStringLiteral("System")));
    EXPECT_FALSE(snapshotFieldFromRaw(QStringLiteral("cycleCount")));
    EXPECT_EQ(title(IPhoneSnapshotField::crashes), QString::fromUtf8("App 闪退"));
}

TEST(IPhoneCheckSnapshot, OldestLogDateIsAbbreviatedWithoutTime)
{
    const Date date = Date::fromDateTime(QDateTime(QDate(2024, 3, 5), QTime(23, 30), Qt::UTC));
    const std::vector<std::pair<const char*, const char*>> cases{
        {"zh_CN", "2024年3月5日"},
        {"en_US", "Mar 5, 2024"},
    };
    IPhoneCheckSnapshot s;
    s.oldestLog = date;
    for (const auto& [locale, expected] : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        EXPECT_EQ(text(IPhoneSnapshotField::oldestLog, s), QString::fromUtf8(expected)) << locale;
    }
    QLocale::setDefault(QLocale::c());
}
