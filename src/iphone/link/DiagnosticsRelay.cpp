#include "iphone/link/IPhoneReader.h"

#include "iphone/link/Plausible.h"
#include "platform/Text.h"
#include "readings/ModelTables.h"

namespace iphone::IPhoneReader {

using platform::PlistDict;

using namespace plausible;

DeviceResult<std::optional<PlistDict>> ioRegistry(ByteStream& relay, const QString& entryClass)
{
    auto reply = request(PlistDict{{"Request", "IORegistry"}, {"EntryClass", entryClass}}, relay, maxRelayReply);
    if (!reply) return reply.error();
    // Moved out of the reply, not copied: an entry of tens of megabytes is never held twice.
    platform::PlistValue* diagnostics = reply.value().find(QStringLiteral("Diagnostics"));
    platform::PlistDict* registry = diagnostics ? diagnostics->dict() : nullptr;
    platform::PlistValue* entry = registry ? registry->find(QStringLiteral("IORegistry")) : nullptr;
    if (!entry || !entry->dict()) return std::optional<PlistDict>();
    return std::optional<PlistDict>(std::move(*entry->dict()));
}

void applyBattery(const PlistDict& entry, IPhoneReport& report)
{
    static const PlistDict none;
    const PlistDict* data = entry.dict(QStringLiteral("BatteryData"));
    if (!data) data = &none;
    // Each value is taken where the device keeps it, then checked: nonsense is not replaced by a
    // second source.
    auto design = data->int64(QStringLiteral("DesignCapacity"));
    if (!design) design = entry.int64(QStringLiteral("DesignCapacity"));
    auto full = data->int64(QStringLiteral("NominalChargeCapacity"));
    if (!full) full = data->int64(QStringLiteral("AppleRawMaxCapacity"));
    report.cycleCount = within(entry.int64(QStringLiteral("CycleCount")), 0, mostCycles);
    report.designCapacity = within(design, 0, mostMilliampHours);
    report.fullChargeCapacity = within(full, 0, mostMilliampHours);
    report.batteryLevel = within(entry.int64(QStringLiteral("CurrentCapacity")), 0, 100);
    report.isCharging = entry.boolean(QStringLiteral("IsCharging"));
    const PlistDict* adapter = entry.dict(QStringLiteral("AdapterDetails"));
    if (entry.boolean(QStringLiteral("ExternalConnected")) == true && adapter) {
        report.chargerWatts = within(adapter->int64(QStringLiteral("Watts")), 0, mostChargerWatts);
        const QString* name = adapter->string(QStringLiteral("Name"));
        if (!name) name = adapter->string(QStringLiteral("Description"));
        if (auto shown = shownText(name, 64)) report.chargerName = shown;
    }
    if (const auto mv = within(entry.int64(QStringLiteral("Voltage")), 0, mostMillivolts)) {
        report.voltage = double(*mv) / 1000.0;
        if (const auto ma = within(entry.int64(QStringLiteral("InstantAmperage")), -mostMilliamps, mostMilliamps))
            report.batteryPower = double(*mv) * double(*ma) / 1'000'000.0;
    }
}

void applyStorage(const PlistDict& entry, IPhoneReport& report)
{
    const PlistDict* c = entry.dict(QStringLiteral("Controller Characteristics"));
    if (!c) return;
    if (const QString* vendor = c->string(QStringLiteral("vendor-name"))) {
        const QString trimmed = platform::trimBlanks(*vendor);
        if (auto shown = shownText(&trimmed, 64)) report.flashVendor = flashVendorName(platform::trimBlanks(*shown));
    }
    const auto bits = c->int64(QStringLiteral("default-bits-per-cell"));
    report.flashCellType = cellTypeName(bits ? std::optional<long long>(*bits) : std::nullopt);
    report.flashCapacity = within(c->int64(QStringLiteral("capacity")), 0, mostFlashBytes);
}

std::optional<DeviceError> readBattery(ByteStream& relay, IPhoneReport& report)
{
    auto entry = ioRegistry(relay, QStringLiteral("AppleSmartBattery"));
    if (!entry) return entry.error();
    if (entry.value()) applyBattery(*entry.value(), report);
    return std::nullopt;
}

std::optional<DeviceError> readStorage(ByteStream& relay, IPhoneReport& report)
{
    auto entry = ioRegistry(relay, QStringLiteral("IONVMeController"));
    if (!entry) return entry.error();
    if (entry.value()) applyStorage(*entry.value(), report);
    return std::nullopt;
}

std::optional<CameraModule> cameraModule(const QString& key, const QString& name, const PlistDict& entry)
{
    const QString* serial = entry.string(key + QLatin1String("ModuleSerialNumString"));
    if (entry.boolean(key + QLatin1String("Expected")) != true || !serial) return std::nullopt;
    return CameraModule{name, !platform::trimBlanks(*serial).isEmpty()};
}

DeviceResult<QList<CameraModule>> readCameras(ByteStream& relay)
{
    std::optional<PlistDict> entry;
    for (int n = 20; n >= 9 && !entry; --n) {
        auto answer = ioRegistry(relay, QStringLiteral("AppleH%1CamIn").arg(n));
        if (!answer) return answer.error();
        entry = std::move(answer).value();
    }
    QList<CameraModule> modules;
    if (!entry) return modules;
    static const std::pair<const char*, const char*> cameras[] = {
        {"BackCamera", "后置主摄"},
        {"BackSuperWideCamera", "超广角"},
        {"BackTeleCamera", "长焦"},
        {"FrontCamera", "前置摄像头"},
        {"FrontIRCamera", "原深感红外（面容 ID）"},
    };
    for (const auto& [key, name] : cameras)
        if (auto module = cameraModule(QLatin1String(key), L(name), *entry)) modules.append(*module);
    return modules;
}

}  // namespace iphone::IPhoneReader
