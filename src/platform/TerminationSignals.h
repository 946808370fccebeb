#pragma once

#include <QObject>

class QSocketNotifier;

namespace platform {

// Turns the signals that ask the program to end — SIGTERM (a logout, `kill`, a service stop), SIGINT
// (Ctrl+C) and SIGHUP (the terminal went away) — into `received` on the thread that made this object,
// so they can take the same way out as the program's own quit. The handler only writes the signal's
// number into a pipe; everything else runs from the event loop. One at a time per process; while it
// lives it owns the three signals (but one ignored from the start stays ignored), and it gives them
// back as they were when destroyed.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe could not be made or another instance holds the signals: then they keep
    // their default action.
    bool isWatching() const { return notifier_ != nullptr; }

signals:
    void received(int signalNumber);

private:
    void drain();

    int readEnd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace platform
