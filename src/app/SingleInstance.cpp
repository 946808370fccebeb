#include "app/SingleInstance.h"

#include <QLocalSocket>
#include <QThread>

namespace {

// A token is printable ASCII and short; anything else is not passed on.
QByteArray activationToken(const QByteArray& text)
{
    if (text.size() > 512) return {};
    for (char c : text)
        if (c <= ' ' || c > '~') return {};
    return text;
}

bool askRunningInstance(const QString& socketPath)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(500)) return false;
    // Under Wayland the running copy may raise its window only with the token this start was given.
    socket.write("show " + activationToken(qgetenv("XDG_ACTIVATION_TOKEN")) + "\n");
    socket.waitForBytesWritten(500);
    socket.disconnectFromServer();
    return true;
}

}  // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent),
      socketPath_(folder + QStringLiteral("/kestrova.sock")),
      lock_(std::make_unique<QLockFile>(folder + QStringLiteral("/kestrova.lock")))
{
    lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (server_) server_->close();
}

bool SingleInstance::claim()
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (lock_->tryLock(0)) {
            QLocalServer::removeServer(socketPath_);
            server_ = new QLocalServer(this);
            server_->setSocketOptions(QLocalServer::UserAccessOption);
            server_->listen(socketPath_);
            connect(server_, &QLocalServer::newConnection, this, [this] {
                while (QLocalSocket* s = server_->nextPendingConnection()) {
                    connect(s, &QLocalSocket::readyRead, this, [this, s] {
                        const QByteArray message = s->readAll();
                        if (message.startsWith("show") && onActivateRequest) {
                            const QByteArray token = activationToken(message.mid(5).trimmed());
                            if (!token.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", token);
                            onActivateRequest();
                        }
                        s->disconnectFromServer();
                    });
                    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                }
            });
            return true;
        }
        if (askRunningInstance(socketPath_)) return false;
        // The other copy holds the lock but is not listening yet: it is still starting.
        QThread::msleep(200);
    }
    return false;
}
