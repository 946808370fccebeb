#include "ui/cards/AppIcons.h"

#include "monitor/Executors.h"
#include "testing/ManualExecutor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ui::cards;

namespace {

void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(DesktopEntry, Parse)
{
    auto e = parseDesktopEntry("# comment\n[Desktop Entry]\nType=Application\nName=Files\n"
                               "Exec=env GTK_THEME=x \"/usr/bin/nautilus\" --new-window %U\nTryExec=/usr/bin/nautilus\n"
                               "Icon=org.gnome.Nautilus\nStartupWMClass=Nautilus\n[Desktop Action new]\nIcon=other\n",
                               QStringLiteral("org.gnome.Nautilus"));
    ASSERT_TRUE(e);
    EXPECT_EQ(*e, (DesktopEntry{"org.gnome.Nautilus", "org.gnome.Nautilus", "nautilus", "nautilus", "Nautilus"}));
    EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nType=Link\nIcon=x\n", "a"));
    EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nType=Application\nExec=a\n", "a"));
    EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nType=Application\nIcon=x\nHidden=true\n", "a"));
    EXPECT_FALSE(parseDesktopEntry("", "a"));
}

TEST(DesktopEntry, Matching)
{
    std::vector<DesktopEntry> entries = {
        {"org.gnome.Nautilus", "nautilus-icon", "nautilus", "", "Nautilus"},
        {"firefox-esr", "firefox-esr", "firefox-esr", "", "Firefox-esr"},
        {"code", "vscode", "code", "", "Code"},
        {"kde-okular", "okular", "okular", "", ""},
    };
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"/usr/share/applications/firefox-esr.desktop", QStringLiteral("firefox-esr")},
        {"org.gnome.Nautilus", QStringLiteral("nautilus-icon")},
        {"nautilus", QStringLiteral("nautilus-icon")},
        {"/usr/share/code/Code.app", QStringLiteral("vscode")},
        {"okular", QStringLiteral("okular")},
        {"/opt/unknown", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, icon] : cases) EXPECT_EQ(iconNameFor(entries, QString::fromUtf8(path)), icon) << path;
}

TEST(DesktopEntry, FoldersInOrderWithSubfolderIds)
{
    QTemporaryDir dir;
    QString user = dir.filePath("user/applications"), system = dir.filePath("system/applications");
    write(user + "/app.desktop", "[Desktop Entry]\nType=Application\nIcon=mine\nExec=app\n");
    write(system + "/app.desktop", "[Desktop Entry]\nType=Application\nIcon=theirs\nExec=app\n");
    write(system + "/kde/tool.desktop", "[Desktop Entry]\nType=Application\nIcon=tool\nExec=tool\n");
    write(system + "/huge.desktop", "[Desktop Entry]\nType=Application\nIcon=huge\n" + QByteArray(70000, '#'));
    auto entries = readDesktopEntries({user, system});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(iconNameFor(entries, "app"), QStringLiteral("mine"));
    EXPECT_EQ(iconNameFor(entries, "kde-tool"), QStringLiteral("tool"));
}

TEST(AppIcons, EntriesAreReadAwayFromTheCallerThenCached)
{
    QTemporaryDir dir;
    QString folder = dir.filePath("applications");
    QString png = dir.filePath("icon.png");
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));
    write(folder + "/viewer.desktop", "[Desktop Entry]\nType=Application\nExec=viewer\nIcon=" + QFile::encodeName(png) + "\n");

    auto executor = std::make_shared<ManualExecutor>();
    AppIcons icons({folder}, executor);
    QSignalSpy spy(&icons, &AppIcons::iconsChanged);
    EXPECT_TRUE(icons.icon("/usr/bin/viewer").isNull());
    EXPECT_TRUE(icons.icon("/usr/bin/viewer").isNull());
    EXPECT_EQ(executor->pending(), 1u);  // one read, however often asked
    executor->runAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 1);
    QIcon icon = icons.icon("/usr/bin/viewer");
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_TRUE(icons.icon("/usr/bin/other").isNull());
    EXPECT_EQ(executor->pending(), 0u);
}

}  // namespace
