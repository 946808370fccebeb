#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace testenv {

// A server a test starts that says where it listens on its first line of output (a bus address, a
// display number), ended with the test.
class AnnouncingProcess {
public:
    AnnouncingProcess(const QString& program, const QStringList& arguments)
    {
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) return;
        process_.start(path, arguments);
        if (process_.waitForStarted(5000) && process_.waitForReadyRead(20000))
            line_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~AnnouncingProcess() { end(); }

    // Asks the server to end, and kills it when it does not.
    void end()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(5000);
    }
    AnnouncingProcess(const AnnouncingProcess&) = delete;
    AnnouncingProcess& operator=(const AnnouncingProcess&) = delete;

    // Empty when the program is not installed or said nothing.
    const QString& firstLine() const { return line_; }
    // 0 once it has ended.
    qint64 processId() const { return process_.processId(); }

private:
    QProcess process_;
    QString line_;
};

}  // namespace testenv
