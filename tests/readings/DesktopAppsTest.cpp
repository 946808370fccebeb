/*
 * Tests the two lookups behind naming a desktop application from a process. One maps the text of a
 * process's cgroup file to an application id, or to none. The other finds an id's display name in
 * `.desktop` entries under a fixture tree, preferring the locale's name over the plain one, and
 * derives a fallback name from the id. The cgroup cases run as a parameterised suite named by each
 * case's label.
 */
#include "readings/linux/DesktopApps.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// One row of the cgroup table: the file text to parse and the id it must yield.
struct CgroupCase {
    const char* label;
    const char* text;
    const char* id;  // nullptr: no application
};

class ApplicationUnit : public testing::TestWithParam<CgroupCase> {};

const std::string user = "0::/user.slice/user-1000.slice/user@1000.service/";

}  // namespace

// An expected id must come back exactly. An expected absence must come back empty.
TEST_P(ApplicationUnit, IdFromTheCgroup)
{
    auto id = linuxsys::desktopapps::applicationIdFromCgroup(GetParam().text);
    if (GetParam().id) {
        ASSERT_TRUE(id.has_value());
        EXPECT_EQ(*id, QString::fromUtf8(GetParam().id));
    } else {
        // Streaming `*id` is safe here: gtest evaluates the failure message only when the
        // expectation fails, that is when an id came back.
        EXPECT_FALSE(id.has_value()) << id->toStdString();
    }
}

// The launcher prefix after `app-` is dropped, as is the trailing `-<number>` of a scope, the
// `@instance` of a service and any subgroup below it. An escaped `\x2d` becomes a dash. A
// `snap.A.B.<uuid>.scope` unit gives `A_B`. In the hybrid layout the `name=systemd` line is read
// rather than the unified `0::/` root. A child scope inside an app slice, anything outside the
// user manager's `app.slice`, and a scope with no trailing number give no id.
INSTANTIATE_TEST_SUITE_P(
    Units, ApplicationUnit,
    testing::Values(
        CgroupCase{"GnomeScope", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-firefox-4242.scope\n", "firefox"},
        CgroupCase{"EscapedDash", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-google\\x2dchrome-9.scope\n", "google-chrome"},
        CgroupCase{"NoLauncher", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.kde.konsole-77.scope\n", "org.kde.konsole"},
        CgroupCase{"ServiceInstance", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-kde-org.kde.dolphin@a1b2.service\n", "org.kde.dolphin"},
        CgroupCase{"ServiceSubgroup", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-code.service/worker\n", "code"},
        CgroupCase{"Flatpak", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-org.gimp.GIMP-5555.scope\n", "org.gimp.GIMP"},
        CgroupCase{"SnapDash", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/snap.firefox.firefox-3f2504e0-4f89-11d3-9a0c-0305e82c3301.scope\n", "firefox_firefox"},
        CgroupCase{"SnapDot", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/snap.sublime-text.subl.3f2504e0-4f89-11d3-9a0c-0305e82c3301.scope\n", "sublime-text_subl"},
        CgroupCase{"HybridV1", "12:cpu:/\n1:name=systemd:/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-gedit-3.scope\n0::/\n", "gedit"},
        CgroupCase{"TerminalChild", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.gnome.Terminal.slice/vte-spawn-1.scope\n", nullptr},
        CgroupCase{"SystemService", "0::/system.slice/cron.service\n", nullptr},
        CgroupCase{"OutsideUserManager", "0::/system.slice/app-gnome-x-1.scope\n", nullptr},
        CgroupCase{"LoginSession", "0::/user.slice/user-1000.slice/session-2.scope\n", nullptr},
        CgroupCase{"ScopeWithoutRandom", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-x.scope\n", nullptr},
        CgroupCase{"Empty", "", nullptr}),
    [](const testing::TestParamInfo<CgroupCase>& info) { return std::string(info.param.label); });

// The entries live in the fixture's data directories, searched in the listed order.
TEST(DesktopEntry, NameForTheLocaleThenPlain)
{
    platform::SysFs fs((testenv::fixtures() + "/processes/desktop").toStdString());
    const std::vector<std::string> dirs = {"/usr/local/share", "/usr/share", "/var/lib/flatpak/exports/share"};
    struct Case {
        const char* id;
        const char* locale;
        const char* name;
    };
    // A full locale such as `zh_CN.UTF-8` still finds the `zh_CN` name. A locale with no
    // translation (`de_DE`) falls back to the plain `Name`.
    const Case cases[] = {
        {"firefox-esr", "zh_CN.UTF-8", "Firefox 延长支持版"},
        {"firefox-esr", "C", "Firefox ESR"},  // an action's Name is not the entry's
        {"org.gimp.GIMP", "zh_CN", "GNU 图像处理程序"},
        {"org.gimp.GIMP", "de_DE", "GNU Image Manipulation Program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.locale);
        auto name = linuxsys::desktopapps::desktopEntryName(fs, dirs, QString::fromUtf8(c.id), QString::fromUtf8(c.locale));
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(*name, QString::fromUtf8(c.name));
    }
    // An id with no entry gives nothing. An id that climbs out of the data directories with `..`
    // is refused rather than read.
    EXPECT_FALSE(linuxsys::desktopapps::desktopEntryName(fs, dirs, QStringLiteral("nothing"), QStringLiteral("C")).has_value());
    EXPECT_FALSE(linuxsys::desktopapps::desktopEntryName(fs, dirs, QStringLiteral("../../etc/passwd"), QStringLiteral("C")).has_value());
    // The fallback keeps what follows the last underscore (`spotify_spotify` gives `spotify`) and
    // leaves a dotted id whole.
    EXPECT_EQ(linuxsys::desktopapps::fallbackName(QStringLiteral("spotify_spotify")), QStringLiteral("spotify"));
    EXPECT_EQ(linuxsys::desktopapps::fallbackName(QStringLiteral("org.kde.dolphin")), QStringLiteral("org.kde.dolphin"));
}
