#include "BinaryPlistWriter.h"
#include "HonestReplies.h"
#include "platform/plist/PropertyList.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

using fakeiphone::BinaryObjects;
using platform::PlistError;
using platform::PlistValue;
using Reason = PlistError::Reason;

namespace {

enum class Shared { data, string, array };

struct Case {
    const char* name;
    Shared shared;
    std::uint64_t references;  // N
    std::uint64_t size;        // S: bytes of the data or string, entries of the array
    bool refused;
};

// An array of N references to one object of S bytes (or S entries).
QByteArray manyReferences(const Case& c)
{
    BinaryObjects o(4);
    int target = 0;
    switch (c.shared) {
    case Shared::data: target = o.add(BinaryObjects::marker(0x4, c.size) + QByteArray(qsizetype(c.size), 'x')); break;
    case Shared::string: target = o.add(BinaryObjects::marker(0x5, c.size) + QByteArray(qsizetype(c.size), 's')); break;
    case Shared::array: {
        const int leaf = o.add(QByteArray(1, char(0x09)));
        QByteArray inner = BinaryObjects::marker(0xA, c.size);
        for (std::uint64_t i = 0; i < c.size; ++i) inner += o.ref(leaf);
        target = o.add(inner);
        break;
    }
    }
    QByteArray outer = BinaryObjects::marker(0xA, c.references);
    for (std::uint64_t i = 0; i < c.references; ++i) outer += o.ref(target);
    return o.file(o.add(outer));
}

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class ManyReferences : public ::testing::TestWithParam<Case> {};

}  // namespace

// Strings and data are read once and shared by every reference, but each reference costs what it
// would written out: N references to S bytes cost N × S of the budget, and past it the reading ends,
// whatever shape the references take.
TEST_P(ManyReferences, ShareOrRefuseWithinTheInputsMeasure)
{
    const Case& c = GetParam();
    const QByteArray input = manyReferences(c);
    platform::PlistAccount account;
    const auto result = platform::parsePropertyList(input, std::size_t(64) << 20, &account);
    EXPECT_GE(account.budget, platform::plistBudget(std::size_t(input.size())));
    EXPECT_LE(account.budget, platform::plistBudgetCap);
    EXPECT_LE(account.spent, account.budget);
    if (c.refused) {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().reason, Reason::tooLarge);
        EXPECT_EQ(result.error().sentence(), QString::fromUtf8("iPhone 返回的数据无法读取"));
    } else {
        ASSERT_TRUE(result.ok()) << int(result.error().reason);
        const auto* items = result.value().array();
        ASSERT_NE(items, nullptr);
        ASSERT_EQ(items->size(), c.references);
        if (c.shared == Shared::data) {
            EXPECT_EQ(items->front().data()->size(), qsizetype(c.size));
            EXPECT_EQ(items->front().data()->constData(), items->back().data()->constData());
        } else if (c.shared == Shared::string) {
            EXPECT_EQ(items->front().string()->size(), qsizetype(c.size));
            EXPECT_EQ(items->front().string()->constData(), items->back().string()->constData());
        }
    }
    // Written out, the largest cases are a gigabyte; read, they stay a few megabytes.
    EXPECT_LT(peakResidentKiB(), 256 * 1024);
}

INSTANTIATE_TEST_SUITE_P(
    KilobyteToGigabyte, ManyReferences,
    ::testing::Values(
        // The shape that took a program down: three references to one string.
        Case{"ThreeToOneString", Shared::string, 3, 12, false},
        Case{"Data1KB", Shared::data, 4, 256, false},
        Case{"Data128KB", Shared::data, 128, 1024, false},
        Case{"Data1MB", Shared::data, 1024, 1024, true},
        Case{"Data1GB", Shared::data, 65536, 16384, true},
        Case{"String64KB", Shared::string, 16, 2048, false},
        Case{"String1MB", Shared::string, 256, 4096, true},
        Case{"String1GB", Shared::string, 16384, 65536, true},
        // 32 bytes a value: a kilobyte written out is within what the input holds, more is not.
        Case{"Array1KB", Shared::array, 8, 4, false},
        Case{"Array1MB", Shared::array, 1024, 32, true},
        Case{"Array1GB", Shared::array, 32768, 1024, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The shape of a real reply: two thousand records sharing their keys and common values, as a
// writer that uniques its objects makes them.
TEST(SharedReferences, ARealSizedReplySharingKeysAndValuesDecodes)
{
    BinaryObjects o(2);
    auto ascii = [&](const std::string& s) { return o.add(BinaryObjects::marker(0x5, s.size()) + QByteArray::fromStdString(s)); };
    std::vector<int> keys;
    for (const char* k : {"ApplicationType", "CFBundleIdentifier", "CFBundleVersion", "CFBundleDisplayName",
                          "IsDemotedApp", "IsUpdatedSystemApp", "Path", "SignerIdentity", "StaticDiskUsage", "UIDeviceFamily"})
        keys.push_back(ascii(k));
    const int user = ascii("User"), yes = o.add(QByteArray(1, char(0x09))), no = o.add(QByteArray(1, char(0x08)));
    const int signer = ascii("Apple iPhone OS Application Signing");
    std::vector<int> records;
    for (int i = 0; i < 2000; ++i) {
        const std::string n = std::to_string(i);
        const int values[] = {user, ascii("com.example.app" + n), ascii("1." + n), ascii("App " + n), no, yes,
                              ascii("/private/var/containers/Bundle/Application/" + n), signer,
                              o.add(QByteArray::fromHex("1300000000000186a0")), no};
        QByteArray dict = BinaryObjects::marker(0xD, keys.size());
        for (int k : keys) dict += o.ref(k);
        for (int v : values) dict += o.ref(v);
        records.push_back(o.add(dict));
    }
    QByteArray list = BinaryObjects::marker(0xA, records.size());
    for (int r : records) list += o.ref(r);
    const QByteArray input = o.file(o.add(list));
    platform::PlistAccount account;
    const auto result = platform::parsePropertyList(input, std::size_t(64) << 20, &account);
    ASSERT_TRUE(result.ok()) << int(result.error().reason) << " input " << input.size() << " spent " << account.spent
                             << " of " << account.budget;
    ASSERT_EQ(result.value().array()->size(), 2000u);
    const auto& last = *result.value().array()->back().dict();
    EXPECT_EQ(*last.string(QStringLiteral("CFBundleIdentifier")), QStringLiteral("com.example.app1999"));
    EXPECT_EQ(*last.string(QStringLiteral("SignerIdentity")), QStringLiteral("Apple iPhone OS Application Signing"));
    EXPECT_EQ(last.int64(QStringLiteral("StaticDiskUsage")), 100000);
}

namespace {

struct HonestCase {
    const char* name;
    platform::PlistValue value;
    int refSize;                  // of the binary form
    qsizetype minBytes, maxBytes;  // of the binary form
};

int refSizeOf(const QByteArray& binary)
{
    return int(std::uint8_t(binary[binary.size() - 25]));
}

}  // namespace

// A reply a healthy device sends reads in either form and gives the same values, however much of its
// binary form is references of one or two bytes to integers written once.
TEST(SharedReferences, HonestRepliesReadInBothForms)
{
    namespace honest = fakeiphone::honest;
    const HonestCase rows[] = {
        {"TenThousandPercentages", PlistValue(honest::relayReply(honest::chargeHistoryEntry(10'000))), 1, 10'000, 11'000},
        {"BatteryEntry400KB", PlistValue(honest::relayReply(honest::batteryEntry(10'000))), 2, 380'000, 420'000},
        {"BatteryEntry1500KB", PlistValue(honest::relayReply(honest::batteryEntry(44'000))), 2, 1'450'000, 1'550'000},
    };
    for (const HonestCase& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray binary = fakeiphone::writeBinaryPlist(row.value);
        EXPECT_EQ(refSizeOf(binary), row.refSize);
        EXPECT_GE(binary.size(), row.minBytes);
        EXPECT_LE(binary.size(), row.maxBytes);
        for (const QByteArray& input : {binary, platform::writeXmlPropertyList(row.value).value()}) {
            platform::PlistAccount account;
            const auto result = platform::parsePropertyList(input, std::size_t(64) << 20, &account);
            ASSERT_TRUE(result.ok()) << int(result.error().reason) << " input " << input.size() << " spent "
                                     << account.spent << " of " << account.budget;
            EXPECT_EQ(result.value(), row.value);
            EXPECT_LE(account.spent, account.budget);
            EXPECT_LE(account.budget, platform::plistBudgetCap);
        }
    }
}
