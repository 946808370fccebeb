#pragma once
// kestrova-fake-iphone (built beside the benches) serving one scenario, in a process of its own so
// that what it builds and sends is not counted in the bench's own memory and time.
#include <QCoreApplication>
#include <QProcess>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace bench {

class FakePhoneProcess {
public:
    FakePhoneProcess(const QString& folder, const char* scenario)
    {
        process_.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/kestrova-fake-iphone"));
        process_.setArguments({QStringLiteral("--dir"), folder, QStringLiteral("--scenario"), QLatin1String(scenario)});
        process_.start();
        // It prints its socket once it serves.
        while (process_.state() != QProcess::NotRunning && !process_.canReadLine()) process_.waitForReadyRead(1000);
        socket_ = folder + QStringLiteral("/usbmuxd");
        if (process_.state() != QProcess::Running) {
            std::fprintf(stderr, "kestrova-fake-iphone does not run beside this program\n");
            std::exit(1);
        }
    }
    ~FakePhoneProcess()
    {
        process_.terminate();
        process_.waitForFinished(5000);
    }
    QString socket() const { return socket_; }

private:
    QProcess process_;
    QString socket_;
};

}  // namespace bench
