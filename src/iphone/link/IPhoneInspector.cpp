#include "iphone/link/IPhoneInspector.h"

#include "iphone/link/IPhoneReader.h"
#include "platform/Contained.h"

#include <QTimer>
#include <cmath>

namespace iphone {

namespace {

IPhoneInspector::Dependencies systemDependencies()
{
    IPhoneInspector::Dependencies d;
    d.listDevices = [] {
        // A daemon that trickles its answer would hold every later poll.
        USBMux::Endpoint endpoint = USBMux::Endpoint::system();
        endpoint.deadline = std::chrono::steady_clock::now() + 2 * SocketStream::defaultTimeout;
        return USBMux::listDevices(endpoint);
    };
    d.read = [](const USBMux::Device& device) { return IPhoneReader::read(device); };
    d.executor = std::make_shared<UtilityPool>();
    return d;
}

}  // namespace

IPhoneInspector::IPhoneInspector(QObject* parent) : IPhoneInspector(systemDependencies(), parent) {}

IPhoneInspector::IPhoneInspector(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps_(std::move(dependencies))
{
    if (!deps_.clock) deps_.clock = &platform::Clock::system();
    if (!deps_.executor) deps_.executor = std::make_shared<UtilityPool>();
    if (!deps_.sleep)
        deps_.sleep = [](double seconds, QObject* context, std::function<void()> wake) {
            QTimer::singleShot(std::chrono::milliseconds(std::llround(seconds * 1000)), Qt::PreciseTimer, context,
                               std::move(wake));
        };
}

IPhoneInspector::~IPhoneInspector()
{
    // A read still running finishes on its own; its outcome goes nowhere.
    inbox_->close();
}

void IPhoneInspector::start()
{
    if (running_) return;
    running_ = true;
    const quint64 generation = ++generation_;
    poll([this, generation] { return generation != generation_; }, [this, generation] { scheduleNext(generation); });
}

void IPhoneInspector::stop()
{
    if (!running_) return;
    running_ = false;
    ++generation_;
}

void IPhoneInspector::scheduleNext(quint64 generation)
{
    if (generation != generation_) return;
    // The pause counts from the end of a poll, so polls never overlap and a slow listing delays the next.
    deps_.sleep(pollInterval, this, [this, generation] {
        if (generation != generation_) return;
        poll([this, generation] { return generation != generation_; },
             [this, generation] { scheduleNext(generation); });
    });
}

void IPhoneInspector::check()
{
    poll([] { return false; }, [] {});
}

void IPhoneInspector::readAgain()
{
    if (checking_) return;
    setCurrentUDID({});
    check();
}

void IPhoneInspector::poll(Cancelled cancelled, std::function<void()> done)
{
    if (checking_ || cancelled()) {
        emit pollFinished();
        done();
        return;
    }
    setChecking(true);
    auto list = deps_.listDevices;
    deps_.executor->post([this, list, cancelled, done, inbox = inbox_] {
        // A list that can't be made looks like no device, as an unreachable daemon does.
        auto devices = platform::resultOrFailure(list, [] { return DeviceResult<QList<USBMux::Device>>(closedFailure()); });
        inbox->post([this, devices = std::move(devices), cancelled, done] { listed(devices, cancelled, done); });
    });
}

void IPhoneInspector::listed(const DeviceResult<QList<USBMux::Device>>& devices, Cancelled cancelled,
                             std::function<void()> done)
{
    if (cancelled()) return finish(done);
    // An unreachable daemon looks like no device.
    if (!devices || devices.value().isEmpty()) {
        setCurrentUDID({});
        setState(State::noDevice());
        return finish(done);
    }
    const USBMux::Device device = devices.value().first();
    const bool same = device.udid == currentUDID_;
    if (state_.kind == State::Kind::failed) {
        if (same) {
            if (deps_.clock->now() - lastAttempt_ <= retryAfter) return finish(done);
            // The old sentence stays shown while the device is tried again.
            setCurrentUDID(device.udid);
            setLastAttempt(deps_.clock->now());
            return readDevice(device, cancelled, done);
        }
    } else if (same) {
        return finish(done);
    }
    setCurrentUDID(device.udid);
    setLastAttempt(deps_.clock->now());
    setState(State::reading());
    readDevice(device, cancelled, done);
}

void IPhoneInspector::readDevice(const USBMux::Device& device, Cancelled cancelled, std::function<void()> done)
{
    auto read = deps_.read;
    deps_.executor->post([this, read, device, cancelled, done, inbox = inbox_] {
        // A read that fails on the way is a broken connection to the user.
        auto outcome = platform::resultOrFailure([&] { return read(device); },
                                                 [] { return decltype(read(device))(closedFailure()); });
        inbox->post([this, outcome = std::move(outcome), cancelled, done] {
            if (cancelled()) {
                // The tab went away meanwhile: coming back reads the device anew.
                setCurrentUDID({});
                setState(State::noDevice());
            } else if (outcome) {
                setState(State::ready(outcome.value()));
            } else {
                setState(State::failed(sentence(outcome.error())));
            }
            finish(done);
        });
    });
}

void IPhoneInspector::finish(const std::function<void()>& done)
{
    setChecking(false);
    emit pollFinished();
    done();
}

void IPhoneInspector::setState(State s)
{
    state_ = std::move(s);
    emit stateChanged();
}

void IPhoneInspector::setCurrentUDID(const QString& udid)
{
    if (udid == currentUDID_) return;
    currentUDID_ = udid;
    emit currentUDIDChanged();
}

void IPhoneInspector::setLastAttempt(Date d)
{
    if (d == lastAttempt_) return;
    lastAttempt_ = d;
    emit lastAttemptChanged();
}

void IPhoneInspector::setChecking(bool on)
{
    if (on == checking_) return;
    checking_ = on;
    emit checkingChanged();
}

}  // namespace iphone
