#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <functional>
#include <memory>

// Two running copies would both append to the history and post every alert twice, so a second start
// asks the running one to show its dashboard and exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder` holds the lock and the socket (the user's runtime folder).
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the only one; false after it told the running one to come forward.
    bool claim();

    std::function<void()> onActivateRequest;

private:
    QString socketPath_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};
