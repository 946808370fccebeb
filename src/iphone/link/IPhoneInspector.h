#pragma once

#include "iphone/link/IPhoneReport.h"
#include "iphone/link/USBMux.h"
#include "monitor/Executors.h"
#include "platform/Clock.h"

#include <QObject>
#include <functional>
#include <memory>

namespace iphone {

// The model behind the wired check tab: while the tab is shown it asks the daemon for attached
// devices every two seconds, reads a newly attached iPhone once and keeps the outcome. All of it lives
// on the UI thread; the listing and the read run on a pool of their own.
class IPhoneInspector final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentUDID READ currentUDID NOTIFY currentUDIDChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)

public:
    struct State {
        enum class Kind { ready, failed, noDevice, reading };
        Kind kind = Kind::noDevice;
        IPhoneReport report;  // ready only
        QString failure;      // failed only: the sentence shown

        static State ready(IPhoneReport r) { return {Kind::ready, std::move(r), {}}; }
        static State failed(QString sentence) { return {Kind::failed, {}, std::move(sentence)}; }
        static State noDevice() { return {}; }
        static State reading() { return {Kind::reading, {}, {}}; }
        bool operator==(const State&) const = default;
    };

    using ListDevices = std::function<DeviceResult<QList<USBMux::Device>>()>;
    using ReadDevice = std::function<DeviceResult<IPhoneReport>(const USBMux::Device&)>;
    // Calls `wake` on the UI thread after `seconds`, unless the inspector is gone by then.
    using Sleep = std::function<void(double seconds, QObject* context, std::function<void()> wake)>;

    struct Dependencies {
        ListDevices listDevices;
        ReadDevice read;
        std::shared_ptr<Executor> executor;
        const platform::Clock* clock = nullptr;
        Sleep sleep;
    };

    static constexpr double pollInterval = 2.0;
    static constexpr double retryAfter = 4.0;

    // The daemon and the device read of the system, on a private pool.
    explicit IPhoneInspector(QObject* parent = nullptr);
    IPhoneInspector(Dependencies dependencies, QObject* parent = nullptr);
    ~IPhoneInspector() override;

    const State& state() const { return state_; }
    const QString& currentUDID() const { return currentUDID_; }
    Date lastAttempt() const { return lastAttempt_; }
    bool checking() const { return checking_; }

    // The polling loop: a poll now, and each next one 2 seconds after the previous one ended, until
    // stop(). Starting a running loop does nothing.
    void start();
    // Ends the loop; a poll of the loop that is still running drops its outcome when it returns.
    void stop();
    bool isRunning() const { return running_; }

    // One poll outside the loop; stop() does not cancel it.
    void check();
    // The user's "read again": forgets the current device and polls, unless a poll is running.
    void readAgain();

signals:
    void stateChanged();  // on every assignment of the state
    void currentUDIDChanged();
    void lastAttemptChanged();
    void checkingChanged();
    // A poll ended (also one that returned at once); for the loop and for tests.
    void pollFinished();

private:
    using Cancelled = std::function<bool()>;
    void poll(Cancelled cancelled, std::function<void()> done);
    void listed(const DeviceResult<QList<USBMux::Device>>& devices, Cancelled cancelled, std::function<void()> done);
    void readDevice(const USBMux::Device& device, Cancelled cancelled, std::function<void()> done);
    void scheduleNext(quint64 generation);

    void setState(State s);
    void setCurrentUDID(const QString& udid);
    void setLastAttempt(Date d);
    void setChecking(bool on);
    void finish(const std::function<void()>& done);

    Dependencies deps_;
    std::shared_ptr<ResultInbox> inbox_ = std::make_shared<ResultInbox>(this);

    State state_;
    QString currentUDID_;
    Date lastAttempt_{-1.0e12};  // the distant past
    bool checking_ = false;

    bool running_ = false;
    quint64 generation_ = 0;  // counts starts and stops; a loop's poll is cancelled once it moves on
};

}  // namespace iphone
