#include "ui/cards/HardwareCardModel.h"

#include "readings/ModelTables.h"
#include "platform/Text.h"

namespace ui::cards {

namespace {

using Rows = std::vector<std::pair<QString, QString>>;

void add(Rows& rows, const char* label, const std::optional<QString>& value)
{
    if (value) rows.emplace_back(L(label), *value);
}

std::optional<QString> withUnit(const std::optional<int64_t>& n, const char* unit)
{
    if (!n) return std::nullopt;
    return QString::number(*n) + QLatin1String(unit);
}

// A count with its measure word, looked up as one string.
std::optional<QString> counted(const std::optional<int64_t>& n, const char* pattern)
{
    if (!n) return std::nullopt;
    return L(pattern).arg(*n);
}

std::optional<QString> yesNo(const std::optional<bool>& b, const char* yes, const char* no)
{
    if (!b) return std::nullopt;
    return *b ? L(yes) : L(no);
}

}  // namespace

bool hasInventory(const MacComponentInfo& c)
{
    return c.memoryVendor || c.flashVendor || c.wifiChip || c.modelNumber;
}

std::optional<QString> joinedParts(const std::vector<std::optional<QString>>& parts)
{
    QStringList present;
    for (const auto& p : parts)
        if (p) present << *p;
    if (present.isEmpty()) return std::nullopt;
    return present.join(QStringLiteral(" · "));
}

std::vector<PartGroup> hardwareGroups(const MacComponentInfo& c, const MacDeviceInfo& device, const MacDiskInfo& disk)
{
    std::vector<PartGroup> groups;

    Rows chip;
    add(chip, "型号", device.chip);
    add(chip, "CPU", device.coreSummary());
    add(chip, "GPU", counted(c.gpuCores, "%1 核"));
    add(chip, "系统固件", c.firmware);
    groups.push_back({L("芯片"), QStringLiteral("cpu"), chip});

    Rows memory;
    add(memory, "容量", joinedParts({c.memorySize, c.memoryType}));
    add(memory, "颗粒厂商", c.memoryVendor);
    groups.push_back({L("内存"), QStringLiteral("memorychip"), memory});

    Rows drive;
    add(drive, "型号", disk.model);
    add(drive, "闪存颗粒", joinedParts({c.flashVendor, c.flashCellType}));
    add(drive, "TRIM", yesNo(c.trimSupported, "支持", "不支持"));
    groups.push_back({L("硬盘"), QStringLiteral("internaldrive"), drive});

    Rows display;
    add(display, "类型", c.displayType);
    add(display, "分辨率", joinedParts({c.displayPixels, withUnit(c.refreshRate, " Hz")}));
    groups.push_back({L("屏幕"), QStringLiteral("display"), display});

    Rows battery;
    add(battery, "电芯厂商", c.batteryCellVendor);
    add(battery, "电量管理芯片", c.batteryGaugeChip);
    add(battery, "设计容量", withUnit(c.designCapacity, " mAh"));
    add(battery, "当前满电容量", withUnit(c.currentCapacity, " mAh"));
    add(battery, "设计循环寿命", counted(c.designCycleCount, "%1 次"));
    // A known adapter name is never shown with its wattage.
    add(battery, "充电器", c.adapterName ? c.adapterName : withUnit(c.adapterWatts, " W"));
    groups.push_back({L("电池"), QStringLiteral("battery.100"), battery});

    Rows wireless;
    add(wireless, "Wi‑Fi 芯片", c.wifiChip);
    add(wireless, "Wi‑Fi 标准", c.wifiStandard);
    add(wireless, "蓝牙芯片", c.bluetoothChip);
    if (c.thunderboltPorts)
        add(wireless, "雷雳接口", joinedParts({counted(c.thunderboltPorts, "%1 个"), c.thunderboltSpeed}));
    add(wireless, "摄像头", c.camera);
    groups.push_back({L("无线与接口"), QStringLiteral("wifi"), wireless});

    Rows machine;
    add(machine, "型号号码", c.modelNumber);
    if (c.modelNumber) add(machine, "销售地区", joinedParts({regionName(*c.modelNumber), unitKind(*c.modelNumber)}));
    add(machine, "激活锁", yesNo(c.activationLockEnabled, "已开启", "未开启"));
    groups.push_back({L("整机"), QStringLiteral("laptopcomputer"), machine});

    std::erase_if(groups, [](const PartGroup& g) { return g.rows.empty(); });
    return groups;
}

HardwareColumns hardwareColumns(const std::vector<PartGroup>& groups)
{
    HardwareColumns columns;
    size_t left = 0, right = 0;
    for (const PartGroup& g : groups) {
        if (right < left) {
            columns.right.push_back(g);
            right += g.rows.size() + 2;
        } else {
            columns.left.push_back(g);
            left += g.rows.size() + 2;
        }
    }
    return columns;
}

}  // namespace ui::cards
