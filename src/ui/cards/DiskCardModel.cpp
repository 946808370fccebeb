#include "ui/cards/DiskCardModel.h"

#include "platform/ByteCount.h"
#include "platform/Text.h"

#include <cmath>
#include <limits>

namespace ui::cards {

int64_t wholeBytes(double bytes)
{
    if (!(bytes > 0)) return 0;
    // 2^63 is the first double beyond the range.
    if (bytes >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    return int64_t(std::floor(bytes));
}

namespace {

QString fileBytes(int64_t bytes) { return platform::byteCountText(bytes, platform::ByteCountStyle::File); }
QString fileBytes(uint64_t bytes) { return platform::byteCountText(bytes, platform::ByteCountStyle::File); }

}  // namespace

Tone lifeTone(int64_t life)
{
    if (life >= 50) return Tone::green;
    if (life >= 20) return Tone::yellow;
    return Tone::red;
}

DiskHealthModel diskHealthModel(const std::optional<DiskHealth>& health)
{
    DiskHealthModel m;
    if (!health) {
        m.caption = L("读不到 SSD 健康数据（外接硬盘或不支持 NVMe SMART 的机型）。");
        return m;
    }
    const DiskHealth& h = *health;
    m.present = true;
    bool problem = h.hasProblem();
    m.badge = problem ? L("有异常") : L("正常");
    m.badgeTone = problem ? Tone::red : Tone::green;
    int64_t life = h.lifeRemaining();
    m.lifeFraction = double(life) / 100.0;
    m.lifeTone = lifeTone(life);
    m.rows = {
        {L("剩余寿命"), QString::number(life) + u'%', m.lifeTone},
        {L("累计写入"), fileBytes(wholeBytes(h.bytesWritten)), std::nullopt},
        {L("累计读取"), fileBytes(wholeBytes(h.bytesRead)), std::nullopt},
        {L("通电时长"), L("%1 小时").arg(h.powerOnHours), std::nullopt},
        {L("开机次数"), L("%1 次").arg(h.powerCycles), std::nullopt},
        {L("异常断电"), L("%1 次").arg(h.unsafeShutdowns), std::nullopt},
        {L("备用块"), QString::number(h.availableSpare) + u'%', std::nullopt},
    };
    if (h.mediaErrors >= 1) m.rows.push_back({L("介质错误"), QString::number(h.mediaErrors), Tone::red});
    return m;
}

DiskCardModel diskCardModel(const std::optional<DiskIOReading>& io, const std::optional<StorageReading>& storage,
                            const MacDiskInfo& info, const std::optional<DiskHealth>& health)
{
    DiskCardModel m;
    m.hasThroughput = io.has_value();
    if (io) {
        m.readRate = io->readRate;
        m.writeRate = io->writeRate;
    } else {
        m.footnote = L("暂时读不到硬盘读写速度。");
    }
    m.showStorage = storage.has_value();
    if (info.model) m.rows.push_back({L("型号"), *info.model, std::nullopt});
    if (info.fileSystem) m.rows.push_back({L("文件系统"), *info.fileSystem, std::nullopt});
    QString encryption = !info.isEncrypted ? L("无法确认") : *info.isEncrypted ? L("已加密") : L("未加密");
    m.rows.push_back({L("数据卷加密"), encryption, std::nullopt});
    if (io && io->totalRead && io->totalWritten)
        m.rows.push_back({L("开机以来读 / 写"), fileBytes(*io->totalRead) + QStringLiteral(" / ") + fileBytes(*io->totalWritten),
                          std::nullopt});
    m.health = diskHealthModel(health);
    return m;
}

}  // namespace ui::cards
