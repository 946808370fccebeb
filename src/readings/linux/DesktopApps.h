#pragma once

#include "platform/SysFs.h"

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Linux has no application bundles; the desktop starts every application in a unit of the user's
// systemd instance (app-[launcher-]<id>-<random>.scope, app-[launcher-]<id>[@…].service, flatpak and
// snap alike), so that unit is what ties a browser's many processes to one application.
namespace linuxsys::desktopapps {

// The application id of the unit a process lies in, from the text of /proc/<pid>/cgroup; absent for a
// process outside the user's systemd application units (terminal children, system services).
std::optional<QString> applicationIdFromCgroup(std::string_view cgroupText);

// The folders that hold `applications/*.desktop`, most important first, from the XDG variables (and the
// flatpak and snap export folders, which not every session lists).
std::vector<std::string> applicationDataDirs();

// The entry's Name for `locale` ("zh_CN": Name[zh_CN], then Name[zh], then Name) from the first
// `<dir>/applications/<id>.desktop` found; absent when no entry names it.
std::optional<QString> desktopEntryName(const platform::SysFs& fs, const std::vector<std::string>& dataDirs,
                                        const QString& applicationId, const QString& locale);

// What an application without a desktop entry is called: its id ("firefox"; a snap's "<snap>_<app>"
// shows as the app).
QString fallbackName(const QString& applicationId);

}  // namespace linuxsys::desktopapps
