/*
 * Provides pure helpers behind the settings page: reading and rewriting the stored menu-bar item
 * list, building a threshold picker's entries from its fixed choices and the stored value, mapping
 * a login-item status to switch state, and gathering build facts from compile-time definitions.
 * None of them touch widgets or settings, so the view calls them with values it has already read.
 */
#include "ui/settings/SettingsModel.h"

#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace ui {

bool isMenuBarItemShown(const QString& stored, MenuBarItem item)
{
    const auto items = MenuBarItem::parse(stored);
    return std::find(items.begin(), items.end(), item) != items.end();
}

QString menuBarItemsWith(const QString& stored, MenuBarItem item, bool on)
{
    std::vector<MenuBarItem> list = MenuBarItem::parse(stored);
    // Pushing may add a duplicate; the rebuild below emits each item once regardless.
    if (on)
        list.push_back(item);
    else
        list.erase(std::remove(list.begin(), list.end(), item), list.end());
    // Walking allCases instead of the list gives declaration order, drops duplicates and keeps
    // only known cases.
    QStringList raw;
    for (const MenuBarItem& c : MenuBarItem::allCases)
        if (std::find(list.begin(), list.end(), c) != list.end()) raw << c.rawValue();
    return raw.join(u',');
}

ThresholdPickerModel thresholdPicker(const std::vector<double>& choices, const QString& unit, double stored)
{
    ThresholdPickerModel m;
    m.values = choices;
    // A NaN or infinite stored value is not added and matches no entry, so current ends as -1.
    if (std::isfinite(stored) && std::find(choices.begin(), choices.end(), stored) == choices.end()) {
        // A value written by other means is shown as it is, never rounded onto a choice.
        m.values.push_back(stored);
        std::sort(m.values.begin(), m.values.end());
    }
    for (double v : m.values) {
        // Whole numbers under 1e15 in magnitude print without decimals (90 prints as 90); others
        // print with one decimal (92.5 prints as 92.5). The bound keeps the qint64 cast in range.
        const bool whole = v == std::floor(v) && std::abs(v) < 1e15;
        m.texts << (whole ? QString::number(qint64(v)) : platform::formatFixed(v, 1)) + unit;
    }
    const auto at = std::find(m.values.begin(), m.values.end(), stored);
    m.current = at == m.values.end() ? -1 : int(at - m.values.begin());
    return m;
}

LoginItemView loginItemView(platform::LoginItemStatus status)
{
    // Any status other than enabled or requiresApproval yields both flags false.
    return {status == platform::LoginItemStatus::enabled, status == platform::LoginItemStatus::requiresApproval};
}

BuildInfo BuildInfo::current()
{
    BuildInfo info;
#ifdef KESTROVA_VERSION
    // Each optional field is set only when its macro is defined and non-empty; the site origin is
    // copied even when empty, and callers test it for emptiness.
    if (QStringLiteral(KESTROVA_VERSION).size() > 0) info.version = QStringLiteral(KESTROVA_VERSION);
#endif
#ifdef KESTROVA_FILING_NUMBER
    if (QStringLiteral(KESTROVA_FILING_NUMBER).size() > 0) info.filingNumber = QString::fromUtf8(KESTROVA_FILING_NUMBER);
#endif
#ifdef KESTROVA_FILING_REGISTRY_URL
    if (QStringLiteral(KESTROVA_FILING_REGISTRY_URL).size() > 0)
        info.filingRegistryUrl = QStringLiteral(KESTROVA_FILING_REGISTRY_URL);
#endif
#ifdef KESTROVA_MAKER_SITE_ORIGIN
    info.makerSiteOrigin = QStringLiteral(KESTROVA_MAKER_SITE_ORIGIN);
#endif
    return info;
}

}  // namespace ui
