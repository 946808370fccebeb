#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace platform {

namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The write end the handler uses; -1 while no instance watches.
std::atomic<int> writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

extern "C" void onTerminationSignal(int signalNumber)
{
    // Only async-signal-safe calls here: one write of one byte. A full pipe already holds a request
    // to quit, so a byte that does not fit is not missed.
    const int saved = errno;
    const int fd = writeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

// What each signal did before; restored when the watching ends.
struct sigaction previous[std::size(kSignals)];

void takeSignals()
{
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], nullptr, &previous[i]);
        // A signal ignored from the start stays ignored: `nohup` and background jobs of a script ask
        // the program to outlive the hangup or the terminal's Ctrl+C.
        if (previous[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
    }
}

void giveSignalsBack()
{
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous[i], nullptr);
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    int none = -1;
    if (!writeEnd.compare_exchange_strong(none, ends[1])) {  // another instance watches
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    readEnd_ = ends[0];
    notifier_ = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    takeSignals();
}

TerminationSignals::~TerminationSignals()
{
    if (!notifier_) return;
    giveSignalsBack();
    delete notifier_;
    ::close(writeEnd.exchange(-1));
    ::close(readEnd_);
}

void TerminationSignals::drain()
{
    // Several signals may wait in the pipe: they make one request, named after the last. The reads are
    // bounded, so a flood of signals cannot hold the event loop; what is left wakes the notifier again.
    unsigned char bytes[64];
    int last = 0;
    for (int round = 0; round < 16; ++round) {
        const ssize_t got = ::read(readEnd_, bytes, sizeof bytes);
        if (got > 0) {
            last = bytes[got - 1];
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        break;  // empty (EAGAIN), or closed
    }
    if (last != 0) emit received(last);
}

}  // namespace platform
