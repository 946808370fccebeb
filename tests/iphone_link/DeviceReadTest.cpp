/*
 * Drives the device reader end to end against a fake iPhone that serves a daemon socket in a
 * scratch folder. It then checks the report or error sentence returned and, in many tests, that
 * the fake sees no connection left open. Each test edits a copy of the typical scenario and builds
 * a Read, which starts the fake device, lets an optional hook adjust it and runs one whole read
 * with a fake clock and a Chinese display locale. Table-driven suites cover reads that must fail
 * with one exact sentence and reads that must still give a report with named fields dropped. Other
 * tests feed hostile text, oversized or trickled replies and an overlong socket path, and check
 * the inspector's wiring, including quitting during a stalled read.
 */
#include "testing/FakeClock.h"
#include "BinaryPlistWriter.h"
#include "FakeIPhone.h"
#include "HostileText.h"
#include "TestEnvironment.h"
#include "iphone/link/AFCClient.h"
#include "iphone/link/IPhoneInspector.h"
#include "iphone/link/IPhoneReader.h"
#include "iphone/link/Plausible.h"
#include "iphone/link/SocketStream.h"
#include "readings/ModelTables.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTextBoundaryFinder>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace std::chrono_literals;
using fakeiphone::FakeIPhone;
using platform::PlistDict;

namespace iphone {
namespace {

using Scenario = FakeIPhone::Scenario;
using Start = FakeIPhone::Service::Start;

// Service names used as keys into a scenario's services, so a case can change how that one service
// starts or whether it speaks TLS.
const QString relay = QStringLiteral("com.apple.mobile.diagnostics_relay");
const QString configuration = QStringLiteral("com.apple.mobile.MCInstall");
const QString copy = QStringLiteral("com.apple.crashreportcopymobile");

// Socket paths stay short: the test's own folder name could push them past what a socket address holds.
QString freshFolder()
{
    // Counts up across the process, giving folders r1, r2 and so on, so each fake device binds a
    // socket path no earlier device has used.
    static int n = 0;
    const QString folder = testenv::scratchDir() + QStringLiteral("/r%1").arg(++n);
    QDir().mkpath(folder);
    return folder;
}

// Fixed instant fed to the fake clock; the healthy test expects the report's read time to equal
// it, so the reader must take its time from the clock option.
Date may10() { return Date::fromDateTime(QDateTime(QDate(2024, 5, 10), QTime(12, 0), Qt::UTC)); }

// Runs the whole read inside its constructor, so a test inspects outcome right after building it;
// the fake device stays alive in the unique pointer for later checks on its requests and
// connections.
struct Read {
    std::unique_ptr<FakeIPhone> device;
    platform::FakeClock clock{may10()};
    DeviceResult<IPhoneReport> outcome = DeviceError(USBMuxFailure{});

    explicit Read(Scenario scenario, const std::function<void(FakeIPhone&)>& prepare = {},
                  std::chrono::milliseconds deadline = IPhoneReader::wholeReadDeadline)
    {
        device = std::make_unique<FakeIPhone>(freshFolder(), std::move(scenario));
        // The hook runs after the fake device exists but before the reader connects, which is how
        // a test changes the daemon itself rather than the scenario.
        if (prepare) prepare(*device);
        IPhoneReader::ReadOptions options;
        options.endpoint.path = device->socketPath();
        // Bounds each socket wait, separately from the deadline below that bounds the whole read.
        options.endpoint.timeout = 1000ms;
        options.clock = &clock;
        // Language names are rendered for this locale, which is why the healthy report expects a
        // Chinese name.
        options.displayLocale = QStringLiteral("zh_CN");
        options.deadline = deadline;
        // The device is named by the scenario's id and UDID, so the reader addresses the same
        // device the fake announces.
        outcome = IPhoneReader::read({device->scenario().deviceId, device->scenario().udid}, options);
    }

    // Counts only the requests whose message type is Connect, one per tunnel asked of the daemon;
    // requests of any other type are ignored.
    int daemonConnects() const
    {
        int n = 0;
        for (const PlistDict& r : device->daemon().requests())
            if (r.string("MessageType") && *r.string("MessageType") == QLatin1String("Connect")) ++n;
        return n;
    }
};

TEST(DeviceRead, ReadsEveryPartOfAHealthyDeviceAndClosesEveryConnection)
{
    Read read(FakeIPhone::typical());
    ASSERT_TRUE(read.outcome.ok()) << sentence(read.outcome.error()).toStdString();

    IPhoneReport expected;
    expected.productType = QStringLiteral("iPhone13,2");
    expected.productName = QStringLiteral("iPhone 12");
    expected.iosVersion = QStringLiteral("17.5.1");
    expected.partNumber = QStringLiteral("MGJ83CH/A");
    expected.isActivated = true;
    expected.chipName = QStringLiteral("A14 Bionic（T8101）");
    expected.boardModel = QStringLiteral("D53gAP");
    expected.isProductionChip = true;
    expected.basebandVersion = QStringLiteral("5.00.00");
    expected.simStatus = QStringLiteral("已插入 SIM 卡");
    expected.language = QStringLiteral("中文（简体）");
    expected.isSupervised = true;
    expected.managingOrganization = QStringLiteral("示例公司");
    expected.profileCount = 2;
    expected.cameras = {{QStringLiteral("后置主摄"), true}, {QStringLiteral("超广角"), true},
                        {QStringLiteral("前置摄像头"), false}};
    expected.cycleCount = 321;
    expected.designCapacity = 2815;
    expected.fullChargeCapacity = 2500;
    expected.batteryLevel = 87;
    expected.isCharging = true;
    expected.chargerWatts = 20;
    expected.chargerName = QStringLiteral("20W USB-C");
    expected.voltage = 4.2;
    // Product of the two raw readings scaled down by a million: 4200 × -500 / 1,000,000 = -2.1,
    // kept negative as the fake reports it.
    expected.batteryPower = 4200.0 * -500.0 / 1'000'000.0;
    expected.flashVendor = flashVendorName(QStringLiteral("Toshiba"));
    expected.flashCellType = cellTypeName(3);
    expected.flashCapacity = 128000000000LL;
    CrashLogSummary crashes;
    crashes.kernelPanics = 1;
    crashes.recentKernelPanics = 1;
    crashes.systemResets = 1;
    crashes.appCrashes = 2;  // one in the folder, one retired
    crashes.oldest = Date::fromDateTime(QDateTime(QDate(2023, 12, 24), QTime(0, 0), Qt::UTC));
    expected.crashLogs = crashes;
    expected.readAt = may10();
    EXPECT_EQ(read.outcome.value(), expected);

    // The camera entry of this device answers after eight empty queries.
    EXPECT_EQ(read.device->relayClasses(),
              QStringList({"AppleSmartBattery", "IONVMeController", "AppleH20CamIn", "AppleH19CamIn", "AppleH18CamIn",
                           "AppleH17CamIn", "AppleH16CamIn", "AppleH15CamIn", "AppleH14CamIn", "AppleH13CamIn"}));
    // Lockdown, relay, configuration, mover and copy: one tunnel each.
    EXPECT_EQ(read.daemonConnects(), 5);
    // Polls rather than checks once, since the fake may notice a closed socket only after the read
    // has returned.
    QTRY_COMPARE(read.device->openConnections(), 0);
}

// One case of a read that must fail: the scenario edit, the exact sentence shown for the error,
// and the expected tunnel count.
struct Failing {
    const char* name;
    std::function<void(Scenario&)> change;
    const char* sentence;
    int connects;  // tunnels asked of the daemon before the read gave up
};

// Lets the test framework print a case by its name instead of its raw bytes.
void PrintTo(const Failing& f, std::ostream* os) { *os << f.name; }

class DeviceReadFailure : public ::testing::TestWithParam<Failing> {};

TEST_P(DeviceReadFailure, EndsWithTheSentenceAndLeavesNothingOpen)
{
    Scenario scenario = FakeIPhone::typical();
    // Each case starts from the healthy scenario, so only its one edit can cause the failure.
    GetParam().change(scenario);
    Read read(scenario);
    ASSERT_FALSE(read.outcome.ok());
    EXPECT_EQ(sentence(read.outcome.error()).toStdString(), GetParam().sentence);
    EXPECT_EQ(read.daemonConnects(), GetParam().connects);
    QTRY_COMPARE(read.device->openConnections(), 0);
}

// The last argument names each instance after its case, so a failure reads as
// Devices/DeviceReadFailure/Locked and the like. Only the unpaired device fails with no tunnel;
// every other case asks for exactly one tunnel and stops there, before any service tunnel.
INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceReadFailure,
    ::testing::Values(
        Failing{"NeverTrustedFailsBeforeAnyConnect", [](Scenario& s) { s.paired = false; },
                "这台 iPhone 还没有信任这台 Mac", 0},
        Failing{"AnotherHostsRecord", [](Scenario& s) { s.wrongHostID = true; }, "这台 iPhone 还没有信任这台 Mac", 1},
        Failing{"Locked", [](Scenario& s) { s.locked = true; }, "iPhone 锁着屏，请解锁后再试", 1},
        Failing{"OtherSessionError", [](Scenario& s) { s.sessionError = QStringLiteral("SessionInactive"); },
                "SessionInactive", 1},
        Failing{"SessionWithoutTls", [](Scenario& s) { s.sessionTls = false; }, "iPhone 的证书与配对记录不匹配", 1},
        Failing{"WrongCertificate", [](Scenario& s) { s.wrongCertificate = true; }, "iPhone 的证书与配对记录不匹配", 1},
        Failing{"RelayWithoutPort", [](Scenario& s) { s.services[relay].start = Start::noPort; }, "诊断服务没有响应", 1},
        Failing{"RelayRefused", [](Scenario& s) { s.services[relay].start = Start::refused; }, "InvalidService", 1},
        Failing{"SilentDevice", [](Scenario& s) { s.stallValues = true; }, "加密连接中断（-9803）", 1}),
    [](const ::testing::TestParamInfo<Failing>& info) { return std::string(info.param.name); });

// A session reply (it comes before the encrypted stream) of some 200 KB whose one list references
// a thousand-entry list fifty thousand times: written out, more than a gigabyte.
TEST(DeviceRead, AReplyThatMultipliesItselfEndsTheReadWithItsSentence)
{
    // The inner list holds 1000 references to one small object and the outer list 50000 references
    // to the inner list, 50 million entries if expanded; each is stored once, so the file stays
    // near 200 KB.
    fakeiphone::BinaryObjects o(4);
    auto ascii = [&](const char* s) { return o.add(fakeiphone::BinaryObjects::marker(0x5, qstrlen(s)) + s); };
    const int yes = o.add(QByteArray(1, char(0x09)));
    QByteArray inner = fakeiphone::BinaryObjects::marker(0xA, 1000);
    for (int i = 0; i < 1000; ++i) inner += o.ref(yes);
    const int shared = o.add(inner);
    QByteArray outer = fakeiphone::BinaryObjects::marker(0xA, 50000);
    for (int i = 0; i < 50000; ++i) outer += o.ref(shared);
    const int keys[] = {ascii("Request"), ascii("SessionID"), ascii("EnableSessionSSL")};
    const int values[] = {ascii("StartSession"), o.add(outer), yes};
    // Key references come first, then value references in the same order, pairing the oversized
    // list with SessionID.
    QByteArray reply = fakeiphone::BinaryObjects::marker(0xD, 3);
    for (int k : keys) reply += o.ref(k);
    for (int v : values) reply += o.ref(v);

    Scenario scenario = FakeIPhone::typical();
    // The reply replaces the normal session answer, sent before any TLS, so the reader must reject
    // it while parsing plain data.
    scenario.sessionReply = o.file(o.add(reply));
    ASSERT_GT(scenario.sessionReply.size(), 200000);
    Read read(scenario);
    ASSERT_FALSE(read.outcome.ok());
    EXPECT_EQ(sentence(read.outcome.error()), QStringLiteral("iPhone 返回的数据无法读取"));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Peak resident memory of the whole test process must stay under 256 MiB, so a parser that
    // expanded the shared references would fail here even if it ended with the right sentence.
    EXPECT_LT(usage.ru_maxrss, 256 * 1024);  // KiB
    QTRY_COMPARE(read.device->openConnections(), 0);
}

TEST(DeviceRead, RefusedTunnelCarriesTheDaemonsNumber)
{
    // The daemon refuses tunnels with result 3, and the sentence must carry that number in
    // parentheses.
    Read read(FakeIPhone::typical(), [](FakeIPhone& d) { d.daemon().setConnectNumber(3); });
    ASSERT_FALSE(read.outcome.ok());
    EXPECT_EQ(sentence(read.outcome.error()), QStringLiteral("iPhone 拒绝了连接（3）"));
}

// One case of a read that still succeeds: the scenario edit, and the edit that turns the healthy
// report into the expected one.
struct Degraded {
    const char* name;
    std::function<void(Scenario&)> change;
    std::function<void(IPhoneReport&)> expect;  // what the read of a healthy device loses
};

void PrintTo(const Degraded& d, std::ostream* os) { *os << d.name; }

class DeviceReadDegraded : public ::testing::TestWithParam<Degraded> {};

TEST_P(DeviceReadDegraded, StillGivesAReport)
{
    // Baseline from a separate healthy device, so each case states only what it loses; a case
    // whose expect does nothing, like the TLS one, must give exactly the healthy report.
    const IPhoneReport healthy = Read(FakeIPhone::typical()).outcome.value();
    Scenario scenario = FakeIPhone::typical();
    GetParam().change(scenario);
    Read read(scenario);
    ASSERT_TRUE(read.outcome.ok()) << sentence(read.outcome.error()).toStdString();
    IPhoneReport expected = healthy;
    GetParam().expect(expected);
    EXPECT_EQ(read.outcome.value(), expected);
    QTRY_COMPARE(read.device->openConnections(), 0);
}

// The crash-listing case appends two-byte entries until the listing passes the client's bound by
// one or two bytes, and the crash summary must then be dropped as a whole.
INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceReadDegraded,
    ::testing::Values(
        Degraded{"CrashListingPastItsBound",
                 [](Scenario& s) {
                     while (s.crashListing.size() <= AFCClient::maxListingBytes) s.crashListing.append("a\0", 2);
                 },
                 [](IPhoneReport& r) { r.crashLogs.reset(); }},
        // Only direction marks, zero-width and plain spaces: nothing of them shows, so nothing is read.
        Degraded{"TextsThatShowNothing",
                 [](Scenario& s) {
                     const QString invisible = QString::fromUtf8("\u202E\u200B\u2066 ");
                     s.cloudConfiguration->set(QStringLiteral("OrganizationName"), invisible);
                     s.registry["AppleSmartBattery"].set(QStringLiteral("AdapterDetails"),
                                                         PlistDict{{"Watts", 20}, {"Name", invisible}});
                     s.registry["IONVMeController"] = PlistDict{{"Controller Characteristics",
                         PlistDict{{"vendor-name", invisible}, {"default-bits-per-cell", 3}, {"capacity", 128000000000LL}}}};
                     s.values.set(QStringLiteral("RegionInfo"), invisible);
                     s.values.set(QStringLiteral("ModelNumber"), invisible);
                 },
                 [](IPhoneReport& r) {
                     // Only the texts go: the charger's watts and the flash cell type and capacity
                     // set beside them are still read, while invisible ModelNumber and RegionInfo
                     // cost the part number.
                     r.managingOrganization.reset();
                     r.chargerName.reset();
                     r.flashVendor.reset();
                     r.partNumber.reset();
                 }},
        Degraded{"ConfigurationRefused", [](Scenario& s) { s.services[configuration].start = Start::refused; },
                 [](IPhoneReport& r) {
                     // A refused configuration service loses all three configuration fields, yet
                     // the read still succeeds.
                     r.isSupervised.reset();
                     r.managingOrganization.reset();
                     r.profileCount.reset();
                 }},
        Degraded{"ConfigurationAnswersNeither",
                 [](Scenario& s) {
                     // Neither answer from the service gives the same losses as refusing it
                     // outright.
                     s.cloudConfiguration.reset();
                     s.profiles.reset();
                 },
                 [](IPhoneReport& r) {
                     r.isSupervised.reset();
                     r.managingOrganization.reset();
                     r.profileCount.reset();
                 }},
        Degraded{"MoreProfilesThanAnyPhoneHolds",
                 [](Scenario& s) {
                     s.profiles = QStringList();
                     // Runs from 0 through mostProfiles inclusive, one profile more than the
                     // plausible bound, so the count is dropped rather than reported.
                     for (int i = 0; i <= iphone::plausible::mostProfiles; ++i) s.profiles->append(QStringLiteral("p"));
                 },
                 [](IPhoneReport& r) { r.profileCount.reset(); }},
        Degraded{"CopyServiceMissing", [](Scenario& s) { s.services[copy].start = Start::refused; },
                 [](IPhoneReport& r) { r.crashLogs.reset(); }},
        // A folder that could not be listed is not a clean one.
        Degraded{"CrashFolderAnsweredWithAnErrorStatus", [](Scenario& s) { s.crashFolderFails = true; },
                 [](IPhoneReport& r) { r.crashLogs.reset(); }},
        Degraded{"MoverSilentAndRetiredUnreadable",
                 [](Scenario& s) {
                     s.moverPings = false;
                     s.retiredFails = true;
                 },
                 [](IPhoneReport& r) {
                     // Losing the retired crash leaves one app crash, and the oldest date moves
                     // later, to the earliest entry left in the folder.
                     r.crashLogs->appCrashes = 1;
                     r.crashLogs->oldest = Date::fromDateTime(QDateTime(QDate(2024, 4, 1), QTime(0, 0), Qt::UTC));
                 }},
        Degraded{"LanguageTheLocaleCannotName", [](Scenario& s) { s.language = QStringLiteral("qqq"); },
                 [](IPhoneReport& r) { r.language.reset(); }},
        Degraded{"NoLanguage", [](Scenario& s) { s.language.reset(); }, [](IPhoneReport& r) { r.language.reset(); }},
        Degraded{"NoCameraEntry", [](Scenario& s) { s.registry.erase(QStringLiteral("AppleH13CamIn")); },
                 [](IPhoneReport& r) { r.cameras.clear(); }},
        Degraded{"ServicesUnderTlsAndBinaryReplies",
                 [](Scenario& s) {
                     // TLS on three services and binary replies must change nothing in the report.
                     s.binaryReplies = true;
                     s.services[relay].tls = true;
                     s.services[configuration].tls = true;
                     s.services[copy].tls = true;
                 },
                 [](IPhoneReport&) {}}),
    [](const ::testing::TestParamInfo<Degraded>& info) { return std::string(info.param.name); });


// At most `characters` characters of a length real ones have, none of them a control character or
// one that steers direction.
::testing::AssertionResult showable(const std::optional<QString>& text, qsizetype characters)
{
    // An unread field fails, so the check also proves the reader kept a value.
    if (!text) return ::testing::AssertionFailure() << "not read";
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, *text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0) ++count;
    // Counts grapheme clusters, but also caps code units at 32 per allowed character: with
    // characters 64, more than 2048 units fail even if they form few clusters, catching a letter
    // piled with combining marks.
    if (count > characters || text->size() > characters * 32)
        return ::testing::AssertionFailure() << count << " characters, " << text->size() << " units";
    // Each UTF-16 unit is checked, so a control or direction mark inside a cluster is still
    // caught.
    for (QChar c : *text)
        if (fakeiphone::steersOrControls(c)) return ::testing::AssertionFailure() << "holds U+" << std::hex << int(c.unicode());
    return ::testing::AssertionSuccess();
}

TEST(DeviceRead, HostileTextsArriveAsShortCleanLines)
{
    const QString hostile = fakeiphone::hostileText();
    Scenario scenario = FakeIPhone::typical();
    scenario.binaryReplies = true;  // control characters survive in binary strings
    // The same hostile text goes to six device values, the charger name, the flash vendor and the
    // organization, so each text field of the report passes through the reader's cleaning.
    for (const char* key : {"ProductType", "ProductVersion", "ModelNumber", "RegionInfo", "HardwareModel", "BasebandVersion"})
        scenario.values.set(QLatin1String(key), hostile);
    PlistDict& battery = scenario.registry["AppleSmartBattery"];
    battery.set(QStringLiteral("AdapterDetails"), PlistDict{{"Watts", 20}, {"Name", hostile}});
    scenario.registry["IONVMeController"] = PlistDict{{"Controller Characteristics", PlistDict{{"vendor-name", hostile}}}};
    scenario.cloudConfiguration = PlistDict{{"IsSupervised", true}, {"OrganizationName", hostile}};

    Read read(scenario);
    ASSERT_TRUE(read.outcome.ok()) << sentence(read.outcome.error()).toStdString();
    const IPhoneReport& r = read.outcome.value();
    EXPECT_TRUE(showable(r.productType, 64));
    EXPECT_TRUE(showable(r.productName, 64));
    // Limits differ per field: 32 for the iOS version, 48 for the part number, 128 for the
    // organization and 64 for the rest.
    EXPECT_TRUE(showable(r.iosVersion, 32));
    EXPECT_TRUE(showable(r.partNumber, 48));
    EXPECT_TRUE(showable(r.boardModel, 64));
    EXPECT_TRUE(showable(r.basebandVersion, 64));
    EXPECT_TRUE(showable(r.chargerName, 64));
    EXPECT_TRUE(showable(r.flashVendor, 64));
    EXPECT_TRUE(showable(r.managingOrganization, 128));
    // A letter under forty accents is no real character and shows as one replacement character.
    EXPECT_TRUE(r.productType.startsWith(QChar(QChar::ReplacementCharacter) + QStringLiteral(" ")));
    QTRY_COMPARE(read.device->openConnections(), 0);
}

TEST(DeviceRead, HostileErrorStringsBecomeShortCleanSentences)
{
    const QString hostile = fakeiphone::hostileText();
    // Two hostile error sources: the session error sent before encryption and the refusal message
    // of the relay service.
    const std::function<void(Scenario&)> changes[] = {
        [&](Scenario& s) { s.sessionError = hostile; },  // before the encrypted stream
        [&](Scenario& s) { s.services[relay] = {Start::refused, false, hostile}; },
    };
    for (const auto& change : changes) {
        Scenario scenario = FakeIPhone::typical();
        scenario.binaryReplies = true;
        change(scenario);
        Read read(scenario);
        ASSERT_FALSE(read.outcome.ok());
        const QString shown = sentence(read.outcome.error());
        // The sentence must fit the reader's error length cap and start with a replacement
        // character, as hostile field values do.
        EXPECT_TRUE(showable(shown, IPhoneReader::maxErrorLength));
        EXPECT_TRUE(shown.startsWith(QChar(QChar::ReplacementCharacter) + QStringLiteral(" ")));
    }
}

// Every single read answers within the socket timeout, yet the whole read would take hours.
TEST(DeviceRead, ADeviceThatTricklesItsAnswerEndsAtTheDeadline)
{
    // Trickles either the plain StartSession reply or a GetValue reply under TLS; the sentence
    // tells which layer was cut off at the deadline.
    struct Case { const char* request; const char* sentence; };
    const Case cases[] = {
        {"StartSession", "连接被断开"},              // in the clear
        {"GetValue", "加密连接中断（-9803）"},  // under TLS
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        Scenario scenario = FakeIPhone::typical();
        scenario.trickled = QLatin1String(c.request);
        // Pieces arrive 20 ms apart, well inside the 1000 ms socket timeout, so only the
        // whole-read deadline, cut to 1000 ms here, can end the read.
        scenario.trickleMs = 20;
        Read read(scenario, {}, 1000ms);
        ASSERT_FALSE(read.outcome.ok());
        EXPECT_EQ(sentence(read.outcome.error()), QString::fromUtf8(c.sentence));
        QTRY_COMPARE(read.device->openConnections(), 0);
    }
}

TEST(DeviceRead, LanguageNamesFollowTheDisplayLocale)
{
    // The code is named in the display locale's language; the C locale gives English.
    EXPECT_EQ(IPhoneReader::languageName(QStringLiteral("zh-Hans"), QStringLiteral("zh_CN")), QStringLiteral("中文（简体）"));
    EXPECT_EQ(IPhoneReader::languageName(QStringLiteral("en"), QStringLiteral("zh_CN")), QStringLiteral("英语"));
    EXPECT_EQ(IPhoneReader::languageName(QStringLiteral("en-GB"), QStringLiteral("en_US")),
              QStringLiteral("English (United Kingdom)"));
    EXPECT_EQ(IPhoneReader::languageName(QStringLiteral("en"), QStringLiteral("C")), QStringLiteral("English"));
    // An unknown code, an unknown language with a known script, malformed text and an empty code
    // all give an empty string, which a read reports as no language.
    EXPECT_EQ(IPhoneReader::languageName(QStringLiteral("qqq"), QStringLiteral("zh_CN")), QString());
    EXPECT_EQ(IPhoneReader::languageName(QStringLiteral("zz-Latn"), QStringLiteral("zh_CN")), QString());
    EXPECT_EQ(IPhoneReader::languageName(QStringLiteral("not a locale!"), QStringLiteral("zh_CN")), QString());
    EXPECT_EQ(IPhoneReader::languageName(QString(), QStringLiteral("zh_CN")), QString());
}

TEST(DeviceRead, AnOverlongSocketPathFindsNoDaemon)
{
    USBMux::Endpoint endpoint;
    endpoint.path = freshFolder() + QLatin1Char('/');
    // Pads with 'u' to exactly 110 bytes; the assertion confirms the byte count, since the
    // folder's own length varies.
    endpoint.path += QString(110 - endpoint.path.size(), QLatin1Char('u'));
    ASSERT_EQ(endpoint.path.toUtf8().size(), 110);
    auto devices = USBMux::listDevices(endpoint);
    ASSERT_FALSE(devices.ok());
    // Listing must report the daemon as unavailable rather than reach some other socket through a
    // truncated path.
    EXPECT_EQ(devices.error(), DeviceError(USBMuxFailure{USBMuxFailure::Kind::unavailable}));

    // The inspector shows that as no device, the reader as a device that does not trust us.
    IPhoneReader::ReadOptions options;
    options.endpoint = endpoint;
    // Default options except the endpoint; the unavailable daemon comes back as notTrusted with
    // empty details.
    auto read = IPhoneReader::read({1, QStringLiteral("X")}, options);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), DeviceError(ReaderFailure{ReaderFailure::Kind::notTrusted, {}}));
}

// The program's own wiring: the daemon named by the environment, the read on the inspector's pool.
TEST(DeviceRead, InspectorReadsTheFakeDeviceThroughTheSocketOverride)
{
    FakeIPhone device(freshFolder());
    // The override must be set before start, since the inspector finds the daemon through it.
    qputenv("KESTROVA_USBMUXD_SOCKET", device.socketPath().toUtf8());
    IPhoneInspector inspector;
    inspector.start();
    // Waits up to 10 seconds for the ready state, covering device discovery and a whole read on
    // the inspector's pool.
    QTRY_VERIFY_WITH_TIMEOUT(inspector.state().kind == IPhoneInspector::State::Kind::ready, 10000);
    EXPECT_EQ(inspector.state().report.productName, QStringLiteral("iPhone 12"));
    EXPECT_EQ(inspector.currentUDID(), device.scenario().udid);
    inspector.stop();
    // Unset after stop so later tests in this process reach no stale socket.
    qunsetenv("KESTROVA_USBMUXD_SOCKET");
}

// Quitting shuts every device socket, so a read stalled on a silent device lets the program go at
// once. Runs in a child process: after the shutdown no socket of this process connects again.
TEST(DeviceReadDeathTest, QuittingDuringAStalledReadReturnsWithinASecond)
{
    // The threadsafe style runs the child by re-executing the test binary, so the child starts
    // without this process's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 1 if shutdown and teardown took a second or more, with 2 if connections
    // are still open a second after that, and with 0 only when both checks pass; the parent
    // expects 0 and ignores the child's output.
    EXPECT_EXIT(
        {
            Scenario scenario = FakeIPhone::typical();
            scenario.stallValues = true;
            auto device = std::make_unique<FakeIPhone>(freshFolder(), scenario);
            qputenv("KESTROVA_USBMUXD_SOCKET", device->socketPath().toUtf8());
            auto inspector = std::make_unique<IPhoneInspector>();
            inspector->start();
            QTRY_VERIFY(device->lockdownRequests().size() >= 2);  // StartSession, then the unanswered GetValue
            QTest::qWait(100);
            QElapsedTimer quitting;
            quitting.start();
            SocketStream::shutdownAll();
            inspector.reset();
            int status = 1;
            if (quitting.elapsed() < 1000) {
                // Gives the fake device up to another second to notice its closed sockets,
                // checking every 10 ms.
                QDeadlineTimer settled(1000);
                while (device->openConnections() > 0 && !settled.hasExpired()) QThread::msleep(10);
                status = device->openConnections() == 0 ? 0 : 2;
            }
            // The device's threads end before the exit, so the sanitizer build finds nothing of theirs left.
            device.reset();
            std::exit(status);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace iphone
