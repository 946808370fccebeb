#include "TestEnvironment.h"

#include <QProcess>
#include <gtest/gtest.h>

// Started where there is no display (a text console, SSH, a container), the program says in one line
// that it needs a graphical session and ends with a failure status, instead of aborting in silence.
TEST(NoDisplay, TheProgramSaysItNeedsAGraphicalSession)
{
    struct Case {
        const char* name;
        const char* display;  // null: unset
    };
    for (const Case& c : {Case{"no display named", nullptr}, Case{"a display that is not there", ":97531"}}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) env.remove(name);
        if (c.display) env.insert("DISPLAY", c.display);
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(KESTROVA_BINARY_DIR "/src/app/kestrova"), {});
        ASSERT_TRUE(program.waitForFinished(60000)) << c.name;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(program.exitCode(), 1) << c.name;
        const QString err = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(err.count('\n'), 1) << c.name << ": " << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("图形会话"))) << c.name << ": " << err.toStdString();
        EXPECT_TRUE(program.readAllStandardOutput().isEmpty()) << c.name;
    }
}
