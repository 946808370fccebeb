// kestrova-fake-iphone --dir DIR [--scenario NAME]: serves a fake usbmuxd with one fake iPhone behind it
// on DIR/usbmuxd until interrupted. Point the program at it with KESTROVA_USBMUXD_SOCKET=DIR/usbmuxd.

#include "FakeIPhone.h"
#include "HonestReplies.h"
#include "HostileReplies.h"
#include "HostileText.h"
#include "ToolArguments.h"
#include "iphone/link/AFCClient.h"
#include "iphone/link/USBMux.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <limits>
#include <pthread.h>
#include <utility>

using fakeiphone::FakeIPhone;
using Scenario = FakeIPhone::Scenario;
using Start = FakeIPhone::Service::Start;

namespace {


const std::pair<const char*, std::function<void(Scenario&)>> scenarios[] = {
    {"typical", [](Scenario&) {}},
    {"none", [](Scenario&) {}},  // the daemon lists no device
    {"slow", [](Scenario& s) { s.valuesDelayMs = 6000; }},
    {"untrusted", [](Scenario& s) { s.paired = false; }},
    {"locked", [](Scenario& s) { s.locked = true; }},
    {"no-session-tls", [](Scenario& s) { s.sessionTls = false; }},
    {"wrong-certificate", [](Scenario& s) { s.wrongCertificate = true; }},
    {"relay-no-port", [](Scenario& s) { s.services["com.apple.mobile.diagnostics_relay"].start = Start::noPort; }},
    {"mcinstall-refused", [](Scenario& s) { s.services["com.apple.mobile.MCInstall"].start = Start::refused; }},
    {"copy-missing", [](Scenario& s) { s.services["com.apple.crashreportcopymobile"].start = Start::refused; }},
    {"crash-folder-error", [](Scenario& s) { s.crashFolderFails = true; }},
    {"stall", [](Scenario& s) { s.stallValues = true; }},
    {"trickle", [](Scenario& s) {  // every byte of the device values a second apart
         s.trickled = QStringLiteral("GetValue");
         s.trickleMs = 1000;
     }},
    {"hostile-names", [](Scenario& s) {
         s.binaryReplies = true;
         for (const char* key : {"ProductType", "ProductVersion", "ModelNumber", "RegionInfo", "HardwareModel", "BasebandVersion"})
             s.values.set(QLatin1String(key), fakeiphone::hostileText());
         s.cloudConfiguration = platform::PlistDict{{"IsSupervised", true}, {"OrganizationName", fakeiphone::hostileText()}};
     }},
    {"hostile-error", [](Scenario& s) {
         s.binaryReplies = true;
         s.sessionError = fakeiphone::hostileText();
     }},
    {"hostile-relay-error", [](Scenario& s) {
         s.binaryReplies = true;
         s.services["com.apple.mobile.diagnostics_relay"] = {Start::refused, false, fakeiphone::hostileText()};
     }},
    // Replies of tens of megabytes that would cost hundreds more kept or decoded as they come.
    {"hostile-listing", [](Scenario& s) { s.crashListing = fakeiphone::hostile::oneLetterNames(); }},
    // The most names a crash listing within its bound can hold: all of them are counted.
    {"listing-at-bound", [](Scenario& s) {
         s.crashListing = fakeiphone::hostile::oneLetterNames(iphone::AFCClient::maxListingBytes);
     }},
    {"hostile-shared-data", [](Scenario& s) { s.sessionReply = fakeiphone::hostile::sharedData(); }},
    {"hostile-shared-integer", [](Scenario& s) { s.sessionReply = fakeiphone::hostile::sharedInteger(); }},
    {"hostile-true-list", [](Scenario& s) { s.sessionReply = fakeiphone::hostile::trueList(); }},
    {"hostile-million-keys", [](Scenario& s) { s.sessionReply = fakeiphone::hostile::millionKeys(); }},
    {"hostile-relay", [](Scenario& s) { s.relayReply = fakeiphone::hostile::relayReferences(); }},
    // A device list of a million references to one integer, just under a megabyte.
    {"hostile-device-list", [](Scenario& s) { s.deviceListReply = fakeiphone::hostile::deviceListIntegers(); }},
    // The longest device list that is taken in, every reference in it one more copy of this device,
    // which the decoder refuses once past its budget.
    {"device-list-at-bound", [](Scenario& s) {
         s.deviceListReply = fakeiphone::hostile::deviceListOfOneDevice(iphone::USBMux::maxDeviceListReply - 16);
     }},
    {"hostile-relay-shared-list", [](Scenario& s) { s.relayReply = fakeiphone::hostile::relaySharedList(); }},
    // A healthy device that answers in binary with a battery entry of 1.5 MB, its charge history
    // nearly all references to shared integers.
    {"binary-battery", [](Scenario& s) {
         s.binaryReplies = true;
         s.registry["AppleSmartBattery"] = fakeiphone::honest::batteryEntry(44'000);
     }},
    {"absurd-numbers", [](Scenario& s) {
         constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
         platform::PlistDict& battery = s.registry["AppleSmartBattery"];
         battery.set(QStringLiteral("CycleCount"), most);
         battery.set(QStringLiteral("CurrentCapacity"), std::int64_t(std::numeric_limits<std::int32_t>::min()));
         battery.set(QStringLiteral("BatteryData"), platform::PlistDict{{"DesignCapacity", -1}, {"NominalChargeCapacity", 2500}});
         s.registry["IONVMeController"] = platform::PlistDict{
             {"Controller Characteristics", platform::PlistDict{{"vendor-name", "Kioxia"}, {"capacity", -most}}}};
     }},
    {"unsupervised", [](Scenario& s) {
         s.cloudConfiguration = platform::PlistDict{{"IsSupervised", false}};
         s.profiles = QStringList{};
         s.crashNames.clear();
         s.retiredNames.clear();
         s.language = QStringLiteral("en-GB");
     }},
};

std::string usage()
{
    std::string text = "usage: kestrova-fake-iphone --dir DIR [--scenario NAME]\n"
                       "  --dir DIR        serve the daemon's socket as DIR/usbmuxd\n"
                       "  --scenario NAME  how the device behaves (default typical)\n"
                       "scenarios:";
    for (const auto& [name, change] : scenarios) text += std::string(" ") + name;
    return text + "\n";
}

}  // namespace

int main(int argc, char** argv)
{
    std::string dirArgument, scenarioName = "typical";
    toolargs::parse(argc, argv, {toolargs::outputFolder("--dir", dirArgument), toolargs::text("--scenario", scenarioName)}, usage());
    const QString dir = QString::fromLocal8Bit(dirArgument.c_str());
    if (dir.isEmpty()) toolargs::refuse("--dir is needed", usage());
    const std::function<void(Scenario&)>* change = nullptr;
    for (const auto& [name, c] : scenarios)
        if (scenarioName == name) change = &c;
    if (!change) toolargs::refuse("no scenario is named " + scenarioName, usage());
    // The program reads at most 103 bytes of the socket's path: a longer one is refused before any folder is made.
    const QString folder = QFileInfo(dir).absoluteFilePath();
    const QByteArray socketPath = QFile::encodeName(folder + QStringLiteral("/usbmuxd"));
    if (socketPath.size() > 103)
        toolargs::refuse("--dir " + dirArgument + " is too long a path for the daemon's socket: " + socketPath.toStdString() +
                             " is " + std::to_string(socketPath.size()) + " bytes long, and a socket's path holds 103",
                         usage());
    if (!QDir().mkpath(dir)) {
        toolargs::complain("cannot make the folder " + dirArgument);
        return 1;
    }

    // Signals are taken by this thread alone, by sigwait; the fake's threads inherit the mask.
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGINT);
    sigaddset(&quit, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &quit, nullptr);

    Scenario scenario = FakeIPhone::typical();
    (*change)(scenario);
    FakeIPhone device(folder, scenario);
    if (scenarioName == "none") device.daemon().setDeviceList(platform::PlistArray{});
    std::printf("KESTROVA_USBMUXD_SOCKET=%s  (scenario %s; Ctrl-C ends)\n", qPrintable(device.socketPath()),
                scenarioName.c_str());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&quit, &signal);
    return 0;
}
