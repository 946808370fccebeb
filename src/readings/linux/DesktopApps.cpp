/*
 * Finds the desktop application a process belongs to and the name users know it by.
 * applicationIdFromCgroup reads a process's cgroup text and turns the first app unit (systemd
 * "app-…" scopes and services, or snap scopes) below a user manager into an application id.
 * applicationDataDirs lists the XDG data folders plus the Flatpak and snap export folders, in
 * lookup order. desktopEntryName searches those folders for "<id>.desktop" and picks its most
 * specific localized Name, and fallbackName derives a name from the id alone when no entry gives
 * one.
 */
#include "readings/linux/DesktopApps.h"

#include "readings/linux/KernelText.h"

#include <cstdlib>

namespace linuxsys::desktopapps {
namespace {

// systemd escapes bytes of a unit name as \xNN ("google\x2dchrome").
std::string unescapeUnit(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    auto hex = [](char c) -> std::optional<int> {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return std::nullopt;
    };
    for (size_t i = 0; i < s.size(); ++i) {
        // Needs all four characters "\xNN"; a malformed escape such as "\xzz" is copied unchanged.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
            const auto high = hex(s[i + 2]);
            const auto low = hex(s[i + 3]);
            if (high && low) {
                // "\x2d" gives 2×16+13 = 45, a dash, so "google\x2dchrome" becomes
                // "google-chrome".
                out.push_back(char(*high * 16 + *low));
                i += 3;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

bool isUuid(std::string_view s)
{
    if (s.size() != 36) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        // Dashes at 8, 13, 18 and 23: the 8-4-4-4-12 form.
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        char c = s[i];
        bool hexDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (dash ? c != '-' : !hexDigit) return false;
    }
    return true;
}

// "app-gnome-firefox-4711.scope", "app-org.kde.dolphin@a1b2.service", "app-flatpak-org.gimp.GIMP-9.scope".
std::optional<std::string> appUnitId(std::string_view unit)
{
    if (!unit.starts_with("app-")) return std::nullopt;
    std::string_view body = unit.substr(4);
    // "app-gnome-firefox-4711.scope": body "gnome-firefox-4711" loses "-4711" and becomes
    // "gnome-firefox"; the launcher step below leaves "firefox".
    if (body.ends_with(".scope")) {
        body.remove_suffix(6);
        auto dash = body.rfind('-');
        if (dash == std::string_view::npos) return std::nullopt;  // a scope always ends in its random part
        body = body.substr(0, dash);
    } else if (body.ends_with(".service")) {
        body.remove_suffix(8);
        // No '@' keeps the whole body; "org.kde.dolphin@a1b2" becomes "org.kde.dolphin".
        body = body.substr(0, body.find('@'));
    } else {
        return std::nullopt;
    }
    // Dashes inside the id are escaped, so a bare one ends the launcher's name.
    auto dash = body.find('-');
    // A body without any dash ("org.kde.dolphin") is taken whole as the id;
    // "flatpak-org.gimp.GIMP" becomes "org.gimp.GIMP".
    if (dash != std::string_view::npos) body = body.substr(dash + 1);
    if (body.empty()) return std::nullopt;
    return unescapeUnit(body);
}

// "snap.firefox.firefox-<uuid>.scope" (or ".<uuid>.scope"): the snap's desktop file is "firefox_firefox".
std::optional<std::string> snapUnitId(std::string_view unit)
{
    // "snap." and ".scope" take 11 characters, so a longer unit is needed for any body.
    if (unit.size() <= 11 || !unit.starts_with("snap.") || !unit.ends_with(".scope")) return std::nullopt;
    std::string_view body = unit.substr(5, unit.size() - 5 - 6);
    // The 36-character uuid plus its separator makes 37 trailing characters removed.
    if (body.size() > 37 && isUuid(body.substr(body.size() - 36)) && (body[body.size() - 37] == '-' || body[body.size() - 37] == '.'))
        body.remove_suffix(37);
    auto dot = body.find('.');
    // Both sides of the first dot must be non-empty: "firefox.firefox" becomes "firefox_firefox".
    if (dot == std::string_view::npos || dot == 0 || dot + 1 >= body.size()) return std::nullopt;
    std::string id(unescapeUnit(body.substr(0, dot)));
    id += '_';
    id += unescapeUnit(body.substr(dot + 1));
    return id;
}

std::string unescapeDesktopValue(std::string_view v)
{
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            char c = v[++i];
            // \s, \n, \t and \r become their characters; any other escaped character stands for
            // itself, so "\\" yields one backslash. A lone trailing backslash is kept.
            out.push_back(c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c);
        } else {
            out.push_back(v[i]);
        }
    }
    return out;
}

}  // namespace

std::optional<QString> applicationIdFromCgroup(std::string_view cgroupText)
{
    std::string_view rest = cgroupText;
    while (!rest.empty()) {
        std::string_view line = procfs::nextLine(rest);
        std::string_view path;
        // "0::" is the unified cgroup v2 line; ":name=systemd:" (14 characters) is the v1 systemd
        // hierarchy.
        if (line.starts_with("0::")) path = line.substr(3);
        else if (auto at = line.find(":name=systemd:"); at != std::string_view::npos) path = line.substr(at + 14);
        else continue;
        bool inUserManager = false;
        while (!path.empty()) {
            auto slash = path.find('/');
            std::string_view part = path.substr(0, slash);
            path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
            // Only units below a user manager count, so system services named "app-…" are never
            // taken for applications.
            if (part.starts_with("user@") && part.ends_with(".service")) {
                inUserManager = true;
                continue;
            }
            if (!inUserManager) continue;
            auto id = appUnitId(part);
            if (!id) id = snapUnitId(part);
            // The first unit that parses wins, walking the path from its root.
            if (id) return QString::fromUtf8(id->data(), qsizetype(id->size()));
        }
    }
    return std::nullopt;
}

std::vector<std::string> applicationDataDirs()
{
    std::vector<std::string> dirs;
    // Trailing slashes are trimmed, and relative paths and repeats are dropped, so an empty entry
    // from "a::b" adds nothing; earlier folders take precedence in desktopEntryName.
    auto add = [&](std::string d) {
        while (d.size() > 1 && d.back() == '/') d.pop_back();
        if (d.empty() || d.front() != '/') return;
        for (const auto& known : dirs)
            if (known == d) return;
        dirs.push_back(std::move(d));
    };
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome) add(dataHome);
    else if (home && *home) add(std::string(home) + "/.local/share");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    // The XDG default when the variable is unset or empty.
    std::string_view list = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    while (!list.empty()) {
        auto colon = list.find(':');
        add(std::string(list.substr(0, colon)));
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    if (home && *home) add(std::string(home) + "/.local/share/flatpak/exports/share");
    add("/var/lib/flatpak/exports/share");
    add("/var/lib/snapd/desktop");
    return dirs;
}

std::optional<QString> desktopEntryName(const platform::SysFs& fs, const std::vector<std::string>& dataDirs,
                                        const QString& applicationId, const QString& locale)
{
    // Ids with a slash or a leading dot are refused so the file name cannot leave the applications
    // folder.
    if (applicationId.isEmpty() || applicationId.contains(u'/') || applicationId.startsWith(u'.')) return std::nullopt;
    std::string file = "/applications/" + applicationId.toStdString() + ".desktop";
    // "zh_CN.UTF-8@x" gives full "zh_CN" and language "zh".
    QString full = locale.section(u'.', 0, 0).section(u'@', 0, 0);
    QString language = full.section(u'_', 0, 0);
    for (const auto& dir : dataDirs) {
        auto text = fs.readText(dir + file, 256 * 1024);
        if (!text) continue;
        std::string_view rest(*text);
        bool inEntry = false;
        std::optional<std::string> plain, byLanguage, byFull;
        while (!rest.empty()) {
            std::string_view line = procfs::nextLine(rest);
            if (line.starts_with('[')) {
                // Only keys of the [Desktop Entry] group count; action groups carry their own Name
                // keys.
                inEntry = line.starts_with("[Desktop Entry]");
                continue;
            }
            if (!inEntry || !line.starts_with("Name")) continue;
            auto eq = line.find('=');
            if (eq == std::string_view::npos) continue;
            std::string_view key = line.substr(0, eq);
            while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
            std::string_view value = line.substr(eq + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            if (value.empty()) continue;
            if (key == "Name") plain = unescapeDesktopValue(value);
            else if (!full.isEmpty() && key == "Name[" + full.toStdString() + "]") byFull = unescapeDesktopValue(value);
            else if (!language.isEmpty() && key == "Name[" + language.toStdString() + "]") byLanguage = unescapeDesktopValue(value);
        }
        // Name[zh_CN] beats Name[zh], which beats plain Name.
        const std::optional<std::string>& best = byFull ? byFull : byLanguage ? byLanguage : plain;
        if (best) return QString::fromUtf8(best->data(), qsizetype(best->size())).trimmed();
        // The search ends at the first folder that has the file, even when that file yields no
        // name.
        return std::nullopt;  // the first entry found is the one the desktop uses
    }
    return std::nullopt;
}

QString fallbackName(const QString& applicationId)
{
    auto underscore = applicationId.indexOf(u'_');
    // "firefox_firefox" gives "firefox"; an underscore at the start or end leaves the id
    // unchanged.
    if (underscore > 0 && underscore + 1 < applicationId.size()) return applicationId.mid(underscore + 1);
    return applicationId;
}

}  // namespace linuxsys::desktopapps
