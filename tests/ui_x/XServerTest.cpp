// The tests' X server leaves /tmp as it found it: on a machine without /tmp/.X11-unix (a container,
// a CI image) the folder Xvfb makes goes again with the server.
#include "XServer.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(XServer, LeavesTmpAsItFoundIt)
{
    const QString folder = QLatin1String(testenv::XServer::socketFolder);
    const bool before = QFileInfo::exists(folder);
    QString socket, lock;
    {
        const testenv::XServer server;
        ASSERT_FALSE(server.display().isEmpty()) << "Xvfb did not start";
        socket = server.socket();
        lock = QStringLiteral("/tmp/.X%1-lock").arg(server.display().mid(1));
        EXPECT_TRUE(QFileInfo::exists(socket));
    }
    EXPECT_FALSE(QFileInfo::exists(socket));
    EXPECT_FALSE(QFileInfo::exists(lock));
    if (before) {
        EXPECT_TRUE(QFileInfo(folder).isDir());
    } else {
        // Gone, unless another test's server still has its socket there.
        EXPECT_TRUE(!QFileInfo::exists(folder) || !QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden));
    }
}
