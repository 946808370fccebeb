#pragma once

#include "FakeUsbmuxd.h"
#include "platform/plist/PlistValue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace fakeiphone {

// A whole fake iPhone behind the fake daemon: lockdown on port 62078 and the device services it
// starts (diagnostics relay, configuration, crash mover, crash copy over AFC). What the device says and
// where it misbehaves is set before a read; the device answers from its own thread per connection.
class FakeIPhone {
public:
    struct Service {
        enum class Start { normal, refused, noPort };
        Start start = Start::normal;
        bool tls = false;  // EnableServiceSSL
        QString error = QStringLiteral("InvalidService");  // the refusal's error string
    };

    struct Scenario {
        std::int64_t deviceId = 7;
        QString udid = QStringLiteral("00008101-000A1B2C3D4E5F60");
        QByteArray deviceListReply;    // sent as the daemon's device list, in place of this device, when not empty
        bool paired = true;            // the daemon holds a pairing record for the device
        bool wrongHostID = false;      // the record's host is not the one the device knows
        bool locked = false;           // StartSession answers "PasswordProtected"
        QString sessionError;          // another StartSession error, when not empty
        bool sessionTls = true;        // StartSession asks for TLS
        QByteArray sessionReply;       // sent as StartSession's reply, in place of the real one, when not empty
        bool wrongCertificate = false; // the device shows a certificate other than the record's
        bool binaryReplies = false;    // property lists go back in binary form
        bool stallValues = false;      // the first GetValue is never answered
        int valuesDelayMs = 0;         // the first GetValue is answered this late
        QString trickled;              // the lockdown request whose reply goes out a byte at a time
        int trickleMs = 0;             // that far apart
        platform::PlistDict values;    // GetValue without a domain
        std::optional<QString> language = QStringLiteral("zh-Hans");
        std::map<QString, Service> services;  // absent: started normally, without TLS
        std::map<QString, platform::PlistDict> registry;  // IORegistry entries by class
        QByteArray relayReply;         // sent for every IORegistry request, in place of the entry, when not empty
        std::optional<platform::PlistDict> cloudConfiguration;
        std::optional<QStringList> profiles;
        bool moverPings = true;
        QStringList crashNames;       // in "/"
        QByteArray crashListing;      // the listing of "/" as sent, in place of the names, when not empty
        bool crashFolderFails = false; // "/" answers with an error status instead of data
        QStringList retiredNames;     // in "/Retired"
        bool retiredFails = false;    // "/Retired" answers with a status instead of data
    };

    // A device that answers everything like a healthy iPhone 12 with a few crash reports.
    static Scenario typical();

    explicit FakeIPhone(const QString& folder, Scenario scenario = typical());
    ~FakeIPhone();
    FakeIPhone(const FakeIPhone&) = delete;
    FakeIPhone& operator=(const FakeIPhone&) = delete;

    QString socketPath() const { return daemon_->socketPath(); }
    FakeUsbmuxd& daemon() { return *daemon_; }
    const Scenario& scenario() const { return scenario_; }

    // The device's own name for the pairing record that the daemon hands out.
    QByteArray pairRecord() const;

    // What happened, for the tests: every lockdown and service request, the relay's entry classes in
    // order, the connects to each port, and whether every connection was closed cleanly.
    std::vector<platform::PlistDict> lockdownRequests() const;
    QStringList relayClasses() const;
    int connectsTo(std::uint16_t port) const;
    int openConnections() const;

private:
    struct Channel;
    void serve(int fd, std::uint16_t port);
    void serveLockdown(Channel& channel);
    void serveRelay(Channel& channel);
    void serveConfiguration(Channel& channel);
    void serveCrashCopy(Channel& channel);

    Scenario scenario_;
    std::unique_ptr<FakeUsbmuxd> daemon_;
    mutable std::mutex mutex_;
    std::map<std::uint16_t, QString> ports_;  // started services by port
    std::uint16_t nextPort_ = 49200;
    std::vector<platform::PlistDict> lockdownRequests_;
    QStringList relayClasses_;
    std::map<std::uint16_t, int> connects_;
    int open_ = 0;
};

}  // namespace fakeiphone
