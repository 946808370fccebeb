#include "speedtest/SpeedTestHistory.h"

#include "TestEnvironment.h"
#include "platform/NetworkPath.h"
#include "platform/Settings.h"
#include "testing/HostileTexts.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace speedtest;

namespace {

SpeedTestRecord record(double download, std::optional<NetworkTestRoute> route = NetworkTestRoute::international)
{
    SpeedTestRecord r;
    r.id = QUuid::createUuid();
    r.date = Date{780000000.5};
    r.download = download;
    r.network = QStringLiteral("Wi\u2011Fi");
    r.bytesUsed = 123456789012;
    r.route = route;
    return r;
}

const char* legacy =
    R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","date":700000000.25,"download":1250000,)"
    R"("network":"有线网络","bytesUsed":40000000}])";

TEST(HistoryCodecTest, StoredFormsThatReadAndThatDoNot)
{
    struct Case {
        const char* name;
        std::string json;
        bool readable;
    };
    const std::string good = R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","date":1,"download":2,"network":"x","bytesUsed":3)";
    const Case cases[] = {
        {"legacy record", legacy, true},
        {"lower-case id", "[" + good + "}]", true},
        {"upload null", "[" + good + R"(,"upload":null,"latency":null})" + "]", true},
        {"unknown keys", "[" + good + R"(,"colour":"blue"})" + "]", true},
        {"empty array", "[]", true},
        {"bad route", "[" + good + R"(,"route":"moon"})" + "]", false},
        {"route not a string", "[" + good + R"(,"route":1})" + "]", false},
        {"no bytesUsed", R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","date":1,"download":2,"network":"x"}])", false},
        {"fractional bytesUsed", R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","date":1,"download":2,"network":"x","bytesUsed":1.5}])", false},
        {"braced id", R"([{"id":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}","date":1,"download":2,"network":"x","bytesUsed":3}])", false},
        {"metered as text", "[" + good + R"(,"metered":"yes"})" + "]", false},
        {"one bad among good", "[" + good + "}," + good + R"(,"download":"fast"})" + "]", false},
        {"not an array", "{}", false},
        {"not JSON", "[{", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeRecords(QByteArray::fromStdString(c.json)).has_value(), c.readable) << c.name;

    auto old = decodeRecords(legacy);
    ASSERT_TRUE(old && old->size() == 1);
    const auto& r = old->front();
    EXPECT_FALSE(r.route || r.metered || r.probeCount || r.probeFailures || r.upload || r.latency);
    EXPECT_EQ(r.bytesUsed, 40000000);
    EXPECT_EQ(r.date.seconds, 700000000.25);
}

TEST(HistoryCodecTest, WrittenFormLeavesEmptyFieldsOutAndReadsBack)
{
    SpeedTestRecord bare = record(1'250'000.5, std::nullopt);
    SpeedTestRecord full = record(9e6);
    full.upload = 3.25e6;
    full.latency = 12.345;
    full.route = NetworkTestRoute::mainland;
    full.metered = false;
    full.probeCount = 4;
    full.probeFailures = 1;
    const QByteArray json = encodeRecords({bare, full});
    const QByteArray bareJson = encodeRecords({bare});
    EXPECT_EQ(bareJson, "[{\"id\":\"" + bare.id.toString(QUuid::WithoutBraces).toUpper().toUtf8() +
                            "\",\"date\":780000000.5,\"download\":1250000.5,\"network\":\"Wi\u2011Fi\","
                            "\"bytesUsed\":123456789012}]");
    EXPECT_TRUE(json.contains("\"route\":\"mainland\",\"metered\":false,\"probeCount\":4,\"probeFailures\":1"));
    auto back = decodeRecords(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, (std::vector<SpeedTestRecord>{bare, full}));
}

class HistoryStoreTest : public ::testing::Test {
protected:
    QString file = testenv::testPath(QStringLiteral("settings.conf"));
    std::unique_ptr<platform::Settings> settings = std::make_unique<platform::Settings>(file);
};

TEST_F(HistoryStoreTest, KeepsTheNewestHundred)
{
    SpeedTestHistory h(*settings);
    std::vector<SpeedTestRecord> added;
    for (int i = 0; i < 101; ++i) {
        added.push_back(record(i));
        h.add(added.back());
    }
    ASSERT_EQ(h.records().size(), 100u);
    EXPECT_EQ(h.records().front(), added.back());
    EXPECT_EQ(h.records().back(), added[1]);  // the first one added is gone

    SpeedTestHistory reread(*settings);
    EXPECT_EQ(reread.records(), h.records());
}

TEST_F(HistoryStoreTest, DuplicatesStayAndGoTogether)
{
    SpeedTestHistory h(*settings);
    const auto r = record(5);
    h.add(r);
    h.add(record(6));
    h.add(r);
    EXPECT_EQ(h.records().size(), 3u);
    h.remove(r.id);
    ASSERT_EQ(h.records().size(), 1u);
    EXPECT_EQ(h.records()[0].download, 6);
}

TEST_F(HistoryStoreTest, ClearingInternationalTakesRecordsWithoutARoute)
{
    settings->setValue(SpeedTestHistory::key, QByteArray(legacy));
    SpeedTestHistory h(*settings);
    ASSERT_EQ(h.records().size(), 1u);
    h.clear(NetworkTestRoute::mainland);
    EXPECT_EQ(h.records().size(), 1u);
    h.clear(NetworkTestRoute::international);
    EXPECT_TRUE(h.records().empty());
    EXPECT_EQ(settings->value(SpeedTestHistory::key).toByteArray(), QByteArray("[]"));
}

TEST_F(HistoryStoreTest, UnreadableValueIsKeptAsideNotLost)
{
    const QByteArray broken = R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","date":1,"download":2,"network":"x"}])";
    settings->setValue(SpeedTestHistory::key, broken);
    {
        SpeedTestHistory h(*settings);
        EXPECT_TRUE(h.records().empty());
        EXPECT_EQ(settings->value(SpeedTestHistory::key).toByteArray(), broken);  // loading changes nothing
        h.add(record(1));
    }
    EXPECT_EQ(settings->value(SpeedTestHistory::unreadableKey).toByteArray(), broken);
    SpeedTestHistory again(*settings);
    EXPECT_EQ(again.records().size(), 1u);
}

// The network's label, as a hand edit of the settings may leave it and as a record may bring it, comes
// back and is written as one short clean line.
TEST_F(HistoryStoreTest, HostileNetworkLabelsAreKeptAsShortCleanLines)
{
    const std::pair<QString, QString> labels[] = {
        {testing_texts::accentPile(), QString(QChar(QChar::ReplacementCharacter))},
        {testing_texts::reversedEvil(), QStringLiteral("evil")},
        {testing_texts::endlessName(), QString(64, u'x')},
    };
    for (const auto& [stored, kept] : labels) {
        SpeedTestRecord r = record(1);
        r.network = stored;
        QByteArray json = encodeRecords({r});
        settings->setValue(SpeedTestHistory::key, json);
        SpeedTestHistory loaded(*settings);
        ASSERT_EQ(loaded.records().size(), 1u);
        EXPECT_EQ(loaded.records()[0].network, kept);

        SpeedTestHistory added(*settings);
        added.clear(NetworkTestRoute::international);
        added.add(r);
        EXPECT_EQ(added.records()[0].network, kept);
        const auto written = decodeRecords(settings->value(SpeedTestHistory::key).toByteArray());
        ASSERT_TRUE(written);
        EXPECT_EQ(written->at(0).network, kept);
        EXPECT_LT(settings->value(SpeedTestHistory::key).toByteArray().size(), 1024);
    }
}

TEST_F(HistoryStoreTest, SettingsFileRoundTripIsByteExact)
{
    SpeedTestRecord r = record(1.0 / 3.0);
    r.upload = 2.0 / 3.0;
    r.network = QStringLiteral("其他网络 \"quoted\" \\ ,;=");
    {
        SpeedTestHistory h(*settings);
        h.add(r);
    }
    settings = std::make_unique<platform::Settings>(file);
    const QVariant stored = settings->value(SpeedTestHistory::key);
    EXPECT_EQ(stored.typeId(), QMetaType::QByteArray);
    EXPECT_EQ(stored.toByteArray(), encodeRecords({r}));
    SpeedTestHistory h(*settings);
    ASSERT_EQ(h.records().size(), 1u);
    EXPECT_EQ(h.records()[0], r);
}

TEST(NetworkLabelTest, WifiFirstThenCellularThenWired)
{
    struct Case {
        bool wifi, cellular, wired;
        QString label;
    };
    const Case cases[] = {
        {true, false, true, QStringLiteral("Wi\u2011Fi")},
        {false, true, true, QStringLiteral("蜂窝网络")},
        {false, false, true, QStringLiteral("有线网络")},
        {false, false, false, QStringLiteral("其他网络")},
    };
    for (const auto& c : cases) {
        platform::NetworkPath p;
        p.satisfied = true;
        p.usesWifi = c.wifi;
        p.usesCellular = c.cellular;
        p.usesWired = c.wired;
        EXPECT_EQ(networkLabel(p), c.label);
    }
}

}  // namespace
