#include "TestEnvironment.h"

#include "app/SingleInstance.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

TEST(SingleInstance, ASecondStartAsksTheFirstToComeForward)
{
    const QString folder = testenv::scratchDir() + "/instance";
    QDir().mkpath(folder);
    SingleInstance first(folder);
    int shown = 0;
    first.onActivateRequest = [&] { ++shown; };
    ASSERT_TRUE(first.claim());

    SingleInstance second(folder);
    EXPECT_FALSE(second.claim());
    QTRY_COMPARE(shown, 1);
}

TEST(SingleInstance, ASecondStartHandsOnItsActivationToken)
{
    const QString folder = testenv::scratchDir() + "/instance-token";
    QDir().mkpath(folder);
    SingleInstance first(folder);
    QByteArray tokenAtActivation;
    first.onActivateRequest = [&] { tokenAtActivation = qgetenv("XDG_ACTIVATION_TOKEN"); };
    ASSERT_TRUE(first.claim());

    // The second start runs in this same process here: its token is the environment's now.
    qputenv("XDG_ACTIVATION_TOKEN", "from-the-launcher_1");
    SingleInstance second(folder);
    EXPECT_FALSE(second.claim());
    qunsetenv("XDG_ACTIVATION_TOKEN");
    QTRY_COMPARE(tokenAtActivation, QByteArray("from-the-launcher_1"));
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

TEST(SingleInstance, TheProgramStartsOnce)
{
    const QString runtime = testenv::scratchDir() + "/runtime";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    const QString program = QStringLiteral(KESTROVA_BINARY_DIR "/src/app/kestrova");

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime + "/kestrova.sock"), 10000);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(first.readAllStandardOutput().isEmpty());

    first.terminate();
    if (!first.waitForFinished(5000)) first.kill();
    first.waitForFinished(5000);
    EXPECT_TRUE(first.readAllStandardError().isEmpty());
}
