#pragma once

#include "AnnouncingProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <unistd.h>

namespace testenv {

// Xvfb on a display number of its own choosing, ended with the test. Xvfb makes /tmp/.X11-unix when
// there is none, and a test leaves /tmp as it found it: a folder this server made goes with it once no
// other server's socket is in it, and so do the socket and lock file of a server that had to be killed.
class XServer {
public:
    static constexpr const char* socketFolder = "/tmp/.X11-unix";

    explicit XServer(const QString& screen = QStringLiteral("1280x800x24"), const QStringList& more = {})
        : madeSocketFolder_(!QFileInfo::exists(QLatin1String(socketFolder))),
          server_(QStringLiteral("Xvfb"), QStringList{"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"} + more)
    {
    }
    ~XServer()
    {
        const qint64 pid = server_.processId();
        server_.end();
        const QString number = server_.firstLine();
        QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(number));
        // The lock names the server that holds the display: only this one's leftovers are removed.
        if (pid > 0 && !number.isEmpty() && lock.open(QIODevice::ReadOnly) && lock.readAll().trimmed().toLongLong() == pid) {
            QFile::remove(QLatin1String(socketFolder) + QStringLiteral("/X") + number);
            lock.remove();
        }
        // rmdir leaves a folder another server still has its socket in.
        if (madeSocketFolder_) ::rmdir(socketFolder);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or empty when Xvfb is not installed or did not start.
    QString display() const { return server_.firstLine().isEmpty() ? QString() : ':' + server_.firstLine(); }
    // The socket it listens on.
    QString socket() const { return QLatin1String(socketFolder) + QStringLiteral("/X") + server_.firstLine(); }

private:
    bool madeSocketFolder_;
    AnnouncingProcess server_;
};

}  // namespace testenv
