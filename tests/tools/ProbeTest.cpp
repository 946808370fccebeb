#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

TEST(Probe, HelpListsTheReaders)
{
    QProcess p;
    p.start(QStringLiteral(KESTROVA_BINARY_DIR "/tools/kestrova-probe"), {QStringLiteral("--help")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardOutput().contains("readers:"));
}
