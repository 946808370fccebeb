#include "platform/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The Exec key read back as the desktop entry rules say: the string escapes first, then the quoted
// argument's backslash escapes, then "%%" as a literal percent sign.
QStringList execArguments(const QString& value)
{
    QString unescaped;
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar n = value[++i];
            unescaped += n == u's' ? QChar(u' ') : n == u'n' ? QChar(u'\n') : n == u't' ? QChar(u'\t') : n;
        } else {
            unescaped += value[i];
        }
    }
    QStringList args;
    QString current;
    bool quoted = false, any = false;
    for (int i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < unescaped.size()) {
                current += unescaped[++i];
            } else if (c == u'"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == u'"') {
            quoted = any = true;
        } else if (c == u' ') {
            if (any) args << current;
            current.clear();
            any = false;
        } else if (c == u'%' && i + 1 < unescaped.size() && unescaped[i + 1] == u'%') {
            current += u'%';
            ++i;
            any = true;
        } else {
            current += c;
            any = true;
        }
    }
    if (any) args << current;
    for (QString& a : args) a.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return args;
}

QString execOf(const QString& desktopFile)
{
    QFile f(desktopFile);
    if (!f.open(QIODevice::ReadOnly)) return {};
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n'))
        if (line.startsWith(QLatin1String("Exec="))) return line.mid(5);
    return {};
}

}  // namespace

TEST(LoginItem, RegisterWritesAnExecThatReadsBackAsTheProgram)
{
    QTemporaryDir home;
    const QString program = home.filePath(QStringLiteral("my apps/a \"b\" 100% $x `y` back\\slash/kestrova"));
    platform::AutostartLoginItem item(home.filePath(QStringLiteral("autostart")), program);
    EXPECT_EQ(item.status(), platform::LoginItemStatus::notRegistered);
    EXPECT_EQ(item.unregisterItem(), std::nullopt);  // nothing to remove is no failure

    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), platform::LoginItemStatus::enabled);
    EXPECT_EQ(QFileInfo(item.filePath()).fileName(), QStringLiteral("kestrova.desktop"));
    EXPECT_EQ(execArguments(execOf(item.filePath())), QStringList{program});
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (!validator.isEmpty()) {
        QProcess check;
        check.start(validator, {item.filePath()});
        ASSERT_TRUE(check.waitForFinished(10000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    }

    QFile other(home.filePath(QStringLiteral("autostart/other.desktop")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    EXPECT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_EQ(item.status(), platform::LoginItemStatus::notRegistered);
    EXPECT_FALSE(QFile::exists(item.filePath()));
    EXPECT_TRUE(other.exists());
}

TEST(LoginItem, AHiddenOrDisabledEntryIsNotRegistered)
{
    QTemporaryDir home;
    platform::AutostartLoginItem item(home.path(), QStringLiteral("/usr/bin/kestrova"));
    for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        QFile f(item.filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("[Desktop Entry]\nType=Application\nExec=kestrova\n") + line + "\n");
        f.close();
        EXPECT_EQ(item.status(), platform::LoginItemStatus::notRegistered) << line;
    }
}

TEST(LoginItem, AFolderThatCannotBeMadeFails)
{
    QTemporaryDir home;
    QFile blocker(home.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform::AutostartLoginItem item(home.filePath(QStringLiteral("file/autostart")), QStringLiteral("/usr/bin/kestrova"));
    EXPECT_NE(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), platform::LoginItemStatus::notRegistered);
}

// The settings window shows the reason beside the switch: Chinese like every other text, in any locale.
TEST(LoginItem, AFailureSaysWhyInChinese)
{
    QTemporaryDir home;
    platform::AutostartLoginItem item(home.path(), QStringLiteral("/usr/bin/kestrova"));
    ASSERT_TRUE(QDir().mkpath(item.filePath() + QStringLiteral("/inside")));  // the entry's place is a folder
    for (const auto& error : {item.registerItem(), item.unregisterItem()}) {
        ASSERT_NE(error, std::nullopt);
        EXPECT_FALSE(error->isEmpty());
        EXPECT_FALSE(error->contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << error->toStdString();
    }
}

TEST(LoginItem, ControlCharactersCannotBeQuoted)
{
    EXPECT_EQ(platform::desktopExecArgument(QStringLiteral("/a\nb")), std::nullopt);
    EXPECT_EQ(platform::desktopExecArgument(QStringLiteral("/usr/bin/kestrova")), QStringLiteral("\"/usr/bin/kestrova\""));
}

TEST(LoginItem, TheAutostartFolderFollowsTheConfigHome)
{
    QTemporaryDir config;
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    platform::AutostartLoginItem item(QString(), QStringLiteral("/usr/bin/kestrova"));
    EXPECT_EQ(item.filePath(), config.filePath(QStringLiteral("autostart/kestrova.desktop")));
    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_TRUE(QFile::exists(config.filePath(QStringLiteral("autostart/kestrova.desktop"))));
    if (before.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", before);
}
