/*
 * Drives IPhoneInspector through scripted steps; it is the poller that lists USB devices, reads
 * the first one found and sleeps between polls. The harness swaps in every dependency. Listing and
 * reading return whatever the script last set and count their calls, and blocking work waits in a
 * ManualExecutor until the script runs it. Each sleep is recorded with its wake callback, and the
 * clock moves only when told. A poll runs as a listing job, then a read job when a device needs
 * reading, with each outcome delivered once processEvents runs, and ends by asking for a
 * two-second sleep.
 */
#include "testing/ManualExecutor.h"
#include "testing/FakeClock.h"
#include "iphone/link/IPhoneInspector.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace iphone {
namespace {

using State = IPhoneInspector::State;

// The inspector with its blocking work held in a queue, a clock the script moves, and sleeps the
// script ends by hand.
struct Harness {
    // Shared so a test can keep running queued jobs after the inspector itself is destroyed.
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    platform::FakeClock clock;
    // An empty list by default, so an unscripted poll finds no device.
    DeviceResult<QList<USBMux::Device>> devices = QList<USBMux::Device>{};
    DeviceResult<IPhoneReport> outcome = IPhoneReport{};
    int lists = 0;
    QStringList reads;
    std::vector<std::pair<double, std::function<void()>>> sleeps;
    std::unique_ptr<IPhoneInspector> inspector;

    Harness()
    {
        IPhoneInspector::Dependencies d;
        // Both lambdas read the canned result when the job runs, not when it is queued, so a
        // script can change it in between.
        d.listDevices = [this] {
            ++lists;
            return devices;
        };
        d.read = [this](const USBMux::Device& device) {
            reads.append(device.udid);
            return outcome;
        };
        d.executor = executor;
        d.clock = &clock;
        // The context object is ignored; nothing wakes until the script calls wake(), so a test
        // decides exactly when the next poll starts.
        d.sleep = [this](double seconds, QObject*, std::function<void()> wake) {
            sleeps.emplace_back(seconds, std::move(wake));
        };
        inspector = std::make_unique<IPhoneInspector>(std::move(d));
    }

    // Runs one queued job and hands its outcome back to the inspector.
    void runJob()
    {
        // An empty queue fails the test and returns from this helper only.
        ASSERT_TRUE(executor->runNext());
        QCoreApplication::processEvents();
    }
    // Also runs jobs queued by outcomes delivered along the way, so a whole poll finishes, up to
    // its sleep.
    void settle()
    {
        while (executor->runNext()) QCoreApplication::processEvents();
    }
    void wake()
    {
        ASSERT_FALSE(sleeps.empty());
        // The oldest sleep is woken first; every poll in these tests asks for two seconds.
        auto [seconds, wake] = std::move(sleeps.front());
        sleeps.erase(sleeps.begin());
        EXPECT_EQ(seconds, 2.0);
        wake();
    }

    // For example, "ready:X udid=A checking=0 lists=1 reads=A sleeps=1" means a read of A gave
    // product X, the poll is over, and one sleep is pending.
    QString describe() const
    {
        const State& s = inspector->state();
        QString state;
        switch (s.kind) {
        case State::Kind::noDevice: state = QStringLiteral("noDevice"); break;
        case State::Kind::reading: state = QStringLiteral("reading"); break;
        case State::Kind::ready: state = QStringLiteral("ready:") + s.report.productName; break;
        case State::Kind::failed: state = QStringLiteral("failed:") + s.failure; break;
        }
        return QStringLiteral("%1 udid=%2 checking=%3 lists=%4 reads=%5 sleeps=%6")
            .arg(state, inspector->currentUDID())
            .arg(int(inspector->checking()))
            .arg(lists)
            .arg(reads.join(QLatin1Char(',')))
            .arg(sleeps.size());
    }
};

// The device id is the udid's first character code, so "A" gets 65; the udid must not be empty.
USBMux::Device device(const QString& udid) { return {qint64(udid.front().unicode()), udid}; }

IPhoneReport named(const QString& name)
{
    IPhoneReport r;
    r.productName = name;
    return r;
}

// One action per word group; "=> …" states what the inspector shows after it.
void act(Harness& h, const QString& step)
{
    // Empty parts are skipped, so a bare "devices" sets an empty list, which the scripts use to
    // unplug.
    const QStringList w = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString& verb = w.front();
    if (verb == QLatin1String("devices")) {
        QList<USBMux::Device> list;
        for (qsizetype i = 1; i < w.size(); ++i) list.append(device(w[i]));
        h.devices = list;
    } else if (verb == QLatin1String("daemonDown")) {
        // An unavailable daemon is a listing failure, which the scripts expect to show as
        // noDevice.
        h.devices = DeviceError(USBMuxFailure{USBMuxFailure::Kind::unavailable});
    } else if (verb == QLatin1String("succeeds")) {
        h.outcome = named(w[1]);
    } else if (verb == QLatin1String("fails")) {
        h.outcome = DeviceError(ReaderFailure{ReaderFailure::Kind::unexpected, w[1]});
    } else if (verb == QLatin1String("locked")) {
        h.outcome = DeviceError(ReaderFailure{ReaderFailure::Kind::locked, {}});
    } else if (verb == QLatin1String("advance")) {
        // Only the fake clock moves; the failure scripts use this to step across the retry
        // interval.
        h.clock.advance(w[1].toDouble());
    } else if (verb == QLatin1String("start")) {
        h.inspector->start();
    } else if (verb == QLatin1String("stop")) {
        h.inspector->stop();
    } else if (verb == QLatin1String("check")) {
        h.inspector->check();
    } else if (verb == QLatin1String("again")) {
        h.inspector->readAgain();
    } else if (verb == QLatin1String("job")) {
        h.runJob();
    } else if (verb == QLatin1String("settle")) {
        h.settle();
    } else if (verb == QLatin1String("wake")) {
        h.wake();
    } else {
        FAIL() << "unknown step " << step.toStdString();
    }
}

struct Script {
    const char* name;
    std::vector<std::pair<const char*, const char*>> steps;  // action, then what is shown ("" = not checked)
};

// Lets googletest name a failing script by its name instead of dumping its bytes.
void PrintTo(const Script& s, std::ostream* os) { *os << s.name; }

class InspectorScript : public ::testing::TestWithParam<Script> {};

TEST_P(InspectorScript, ShowsWhatEachPollFound)
{
    Harness h;
    // Each script starts from a fresh harness, and a mismatch reports the step by its 1-based
    // index.
    int n = 0;
    for (const auto& [action, shown] : GetParam().steps) {
        act(h, QString::fromUtf8(action));
        ++n;
        // An empty expectation skips the comparison, so setup steps go unchecked.
        if (*shown) {
            EXPECT_EQ(h.describe().toStdString(), shown) << "after step " << n << ": " << action;
        }
    }
}

// A device whose read failed at time 0 is listed but not read again once the clock reaches 4 s; it
// is read again at 4.5 s, and the old failure sentence stays shown meanwhile. A different device,
// or another one now first in the list, is read at once. Stopping during a read drops its outcome,
// and a stopped loop asks for no further sleep. readAgain lists and reads a ready device without
// waiting for the pending sleep, does nothing during a poll, and still completes after stop.
INSTANTIATE_TEST_SUITE_P(
    Polls, InspectorScript,
    ::testing::Values(
        Script{"NoDeviceListsEveryTwoSecondsAfterThePollEnds",
               {{"start", "noDevice udid= checking=1 lists=0 reads= sleeps=0"},
                {"job", "noDevice udid= checking=0 lists=1 reads= sleeps=1"},
                {"wake", "noDevice udid= checking=1 lists=1 reads= sleeps=0"},
                {"job", "noDevice udid= checking=0 lists=2 reads= sleeps=1"}}},
        Script{"DaemonDownLooksLikeNoDevice",
               {{"daemonDown", ""}, {"start", ""}, {"settle", "noDevice udid= checking=0 lists=1 reads= sleeps=1"}}},
        Script{"NewDeviceIsReadOnceAndKept",
               {{"devices A", ""},
                {"succeeds X", ""},
                {"start", ""},
                {"job", "reading udid=A checking=1 lists=1 reads= sleeps=0"},
                {"job", "ready:X udid=A checking=0 lists=1 reads=A sleeps=1"},
                {"wake", ""},
                {"settle", "ready:X udid=A checking=0 lists=2 reads=A sleeps=1"}}},
        Script{"UnplugThenPlugReadsAnew",
               {{"devices A", ""},
                {"succeeds X", ""},
                {"start", ""},
                {"settle", "ready:X udid=A checking=0 lists=1 reads=A sleeps=1"},
                {"devices", ""},
                {"wake", ""},
                {"settle", "noDevice udid= checking=0 lists=2 reads=A sleeps=1"},
                {"devices A", ""},
                {"wake", ""},
                {"settle", "ready:X udid=A checking=0 lists=3 reads=A,A sleeps=1"}}},
        Script{"FailedDeviceRetriedOnlyAfterFourSecondsKeepingTheOldSentence",
               {{"devices A", ""},
                {"fails 旧的原因", ""},
                {"start", ""},
                {"settle", "failed:旧的原因 udid=A checking=0 lists=1 reads=A sleeps=1"},
                {"advance 4", ""},
                {"wake", ""},
                {"settle", "failed:旧的原因 udid=A checking=0 lists=2 reads=A sleeps=1"},
                {"advance 0.5", ""},
                {"locked", ""},
                {"wake", ""},
                {"job", "failed:旧的原因 udid=A checking=1 lists=3 reads=A sleeps=0"},
                {"job", "failed:iPhone 锁着屏，请解锁后再试 udid=A checking=0 lists=3 reads=A,A sleeps=1"},
                {"advance 5", ""},
                {"succeeds X", ""},
                {"wake", ""},
                {"settle", "ready:X udid=A checking=0 lists=4 reads=A,A,A sleeps=1"}}},
        Script{"AnotherDeviceAfterAFailureIsReadAtOnce",
               {{"devices A", ""},
                {"fails 坏了", ""},
                {"start", ""},
                {"settle", ""},
                {"devices B", ""},
                {"succeeds Y", ""},
                {"wake", ""},
                {"job", "reading udid=B checking=1 lists=2 reads=A sleeps=0"},
                {"settle", "ready:Y udid=B checking=0 lists=2 reads=A,B sleeps=1"}}},
        Script{"OnlyTheFirstOfTwoDevicesIsRead",
               {{"devices B A", ""},
                {"succeeds Y", ""},
                {"start", ""},
                {"settle", "ready:Y udid=B checking=0 lists=1 reads=B sleeps=1"},
                {"devices A B", ""},
                {"succeeds X", ""},
                {"wake", ""},
                {"settle", "ready:X udid=A checking=0 lists=2 reads=B,A sleeps=1"}}},
        Script{"LeavingTheTabDuringAReadDropsItsOutcome",
               {{"devices A", ""},
                {"succeeds X", ""},
                {"start", ""},
                {"job", "reading udid=A checking=1 lists=1 reads= sleeps=0"},
                {"stop", ""},
                // Back on the tab before the abandoned read returned: the poll gives way at once.
                {"start", "reading udid=A checking=1 lists=1 reads= sleeps=1"},
                {"job", "noDevice udid= checking=0 lists=1 reads=A sleeps=1"},
                {"wake", ""},
                {"settle", "ready:X udid=A checking=0 lists=2 reads=A,A sleeps=1"}}},
        Script{"LeavingTheTabDuringTheListingChangesNothing",
               {{"devices A", ""},
                {"start", ""},
                {"stop", ""},
                {"settle", "noDevice udid= checking=0 lists=1 reads= sleeps=0"}}},
        Script{"ReadAgainReadsAReadyDeviceAtOnce",
               {{"devices A", ""},
                {"succeeds X", ""},
                {"start", ""},
                {"settle", ""},
                {"succeeds Z", ""},
                {"again", ""},
                {"job", "reading udid=A checking=1 lists=2 reads=A sleeps=1"},
                {"settle", "ready:Z udid=A checking=0 lists=2 reads=A,A sleeps=1"}}},
        Script{"ReadAgainDuringAPollDoesNothing",
               {{"devices A", ""},
                {"succeeds X", ""},
                {"start", ""},
                {"job", ""},
                {"again", "reading udid=A checking=1 lists=1 reads= sleeps=0"},
                {"check", "reading udid=A checking=1 lists=1 reads= sleeps=0"},
                {"settle", "ready:X udid=A checking=0 lists=1 reads=A sleeps=1"}}},
        Script{"ReadAgainOutlivesLeavingTheTab",
               {{"devices A", ""},
                {"succeeds X", ""},
                {"again", ""},
                {"stop", ""},
                {"settle", "ready:X udid=A checking=0 lists=1 reads=A sleeps=0"}}},
        Script{"StoppedLoopSleepsNoMore",
               {{"start", ""}, {"settle", ""}, {"stop", ""}, {"wake", "noDevice udid= checking=0 lists=1 reads= sleeps=0"}}}),
    [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

// Two empty polls give 2 state signals, no udid or attempt signal and 4 checking signals, since
// only stateChanged fires on an equal value.
TEST(IPhoneInspector, NotifiesStateOnEveryAssignmentAndTheRestOnlyOnChange)
{
    Harness h;
    h.devices = QList<USBMux::Device>{};
    QSignalSpy state(h.inspector.get(), &IPhoneInspector::stateChanged);
    QSignalSpy udid(h.inspector.get(), &IPhoneInspector::currentUDIDChanged);
    QSignalSpy attempt(h.inspector.get(), &IPhoneInspector::lastAttemptChanged);
    QSignalSpy checking(h.inspector.get(), &IPhoneInspector::checkingChanged);
    for (int i = 0; i < 2; ++i) {
        h.inspector->check();
        h.settle();
    }
    EXPECT_EQ(state.count(), 2);     // noDevice assigned twice
    EXPECT_EQ(udid.count(), 0);      // empty stayed empty
    EXPECT_EQ(attempt.count(), 0);
    EXPECT_EQ(checking.count(), 4);  // on and off, twice

    h.devices = QList<USBMux::Device>{device(QStringLiteral("A"))};
    h.inspector->check();
    h.settle();
    EXPECT_EQ(udid.count(), 1);
    EXPECT_EQ(attempt.count(), 1);
    // The attempt time is the fake clock's reading when A was read.
    EXPECT_EQ(h.inspector->lastAttempt(), h.clock.now());
}

TEST(IPhoneInspector, AnOutcomeArrivingAfterTheInspectorIsGoneIsDropped)
{
    Harness h;
    h.devices = QList<USBMux::Device>{device(QStringLiteral("A"))};
    h.inspector->check();
    h.runJob();
    // Destroyed between the listing job and the read job: the read still runs on the executor, but
    // its outcome has no receiver.
    h.inspector.reset();
    EXPECT_TRUE(h.executor->runNext());
    QCoreApplication::processEvents();  // nothing to deliver to, and nothing crashes
    EXPECT_EQ(h.reads, QStringList{QStringLiteral("A")});
}

}  // namespace
}  // namespace iphone
