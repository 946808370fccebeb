#pragma once

#include "platform/LoginItem.h"
#include "ui/MenuBarItem.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace ui {

// Whether the stored menu-bar text shows `item`.
bool isMenuBarItemShown(const QString& stored, MenuBarItem item);
// The stored text with `item` switched on or off, in canonical form: known items, each once, in
// declaration order, joined with ","; "" when none is left.
QString menuBarItemsWith(const QString& stored, MenuBarItem item, bool on);

// A threshold picker: its choices, and the stored value as an extra choice when it is none of them
// (kept until the user picks another).
struct ThresholdPickerModel {
    std::vector<double> values;
    QStringList texts;
    int current = -1;
    bool operator==(const ThresholdPickerModel&) const = default;
};
ThresholdPickerModel thresholdPicker(const std::vector<double>& choices, const QString& unit, double stored);

// What the launch-at-login switch and the approval row show for a status.
struct LoginItemView {
    bool launchAtLogin = false;
    bool needsApproval = false;
    bool operator==(const LoginItemView&) const = default;
};
LoginItemView loginItemView(platform::LoginItemStatus status);

// The warning about notifications shows only on a definite "no".
inline bool showsNotificationWarning(std::optional<bool> allowed) { return allowed == false; }

// Facts of this build, from its configuration; absent when not configured.
struct BuildInfo {
    std::optional<QString> version;
    std::optional<QString> filingNumber;
    std::optional<QString> filingRegistryUrl;
    QString makerSiteOrigin;
    static BuildInfo current();
};

}  // namespace ui
