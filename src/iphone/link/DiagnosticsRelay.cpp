#include "iphone/link/IPhoneReader.h"

#include "platform/Text.h"
#include "readings/ModelTables.h"

namespace iphone::IPhoneReader {

using platform::PlistDict;

DeviceResult<std::optional<PlistDict>> ioRegistry(ByteStream& relay, const QString& entryClass)
{
    auto reply = request(PlistDict{{"Request", "IORegistry"}, {"EntryClass", entryClass}}, relay);
    if (!reply) return reply.error();
    const PlistDict* diagnostics = reply.value().dict(QStringLiteral("Diagnostics"));
    const PlistDict* entry = diagnostics ? diagnostics->dict(QStringLiteral("IORegistry")) : nullptr;
    if (!entry) return std::optional<PlistDict>();
    return std::optional<PlistDict>(*entry);
}

void applyBattery(const PlistDict& entry, IPhoneReport& report)
{
    static const PlistDict none;
    const PlistDict* data = entry.dict(QStringLiteral("BatteryData"));
    if (!data) data = &none;
    report.cycleCount = entry.int64(QStringLiteral("CycleCount"));
    report.designCapacity = data->int64(QStringLiteral("DesignCapacity"));
    if (!report.designCapacity) report.designCapacity = entry.int64(QStringLiteral("DesignCapacity"));
    report.fullChargeCapacity = data->int64(QStringLiteral("NominalChargeCapacity"));
    if (!report.fullChargeCapacity) report.fullChargeCapacity = data->int64(QStringLiteral("AppleRawMaxCapacity"));
    report.batteryLevel = entry.int64(QStringLiteral("CurrentCapacity"));
    report.isCharging = entry.boolean(QStringLiteral("IsCharging"));
    const PlistDict* adapter = entry.dict(QStringLiteral("AdapterDetails"));
    if (entry.boolean(QStringLiteral("ExternalConnected")) == true && adapter) {
        report.chargerWatts = adapter->int64(QStringLiteral("Watts"));
        const QString* name = adapter->string(QStringLiteral("Name"));
        if (!name) name = adapter->string(QStringLiteral("Description"));
        if (name) report.chargerName = *name;
    }
    if (const auto mv = entry.int64(QStringLiteral("Voltage"))) {
        report.voltage = double(*mv) / 1000.0;
        if (const auto ma = entry.int64(QStringLiteral("InstantAmperage")))
            report.batteryPower = double(*mv) * double(*ma) / 1'000'000.0;
    }
}

void applyStorage(const PlistDict& entry, IPhoneReport& report)
{
    const PlistDict* c = entry.dict(QStringLiteral("Controller Characteristics"));
    if (!c) return;
    if (const QString* vendor = c->string(QStringLiteral("vendor-name"))) {
        const QString trimmed = platform::trimBlanks(*vendor);
        if (!trimmed.isEmpty()) report.flashVendor = flashVendorName(trimmed);
    }
    const auto bits = c->int64(QStringLiteral("default-bits-per-cell"));
    report.flashCellType = cellTypeName(bits ? std::optional<long long>(*bits) : std::nullopt);
    report.flashCapacity = c->int64(QStringLiteral("capacity"));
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
