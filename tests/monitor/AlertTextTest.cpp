#include "monitor/MacAlerts.h"

#include <gtest/gtest.h>

namespace {

ProcessUsage process(const QString& name, double cpu, uint64_t memory)
{
    ProcessUsage p;
    p.name = name;
    p.cpu = cpu;
    p.memory = memory;
    return p;
}

AlertSnapshot withTop(std::optional<ProcessUsage> top)
{
    AlertSnapshot s;
    s.topCPU = top;
    s.topMemory = top;
    return s;
}

struct TextCase {
    const char* name;
    MacAlerts::Message message;
    const char* title;
    const char* body;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class AlertText : public ::testing::TestWithParam<TextCase> {};

TEST_P(AlertText, ReadsExactly)
{
    EXPECT_EQ(GetParam().message.title, QString::fromUtf8(GetParam().title));
    EXPECT_EQ(GetParam().message.body, QString::fromUtf8(GetParam().body));
}

const auto compiler = process("Compiler", 2.5, 1536ull * 1024 * 1024);

INSTANTIATE_TEST_SUITE_P(
    Messages, AlertText,
    ::testing::Values(
        TextCase{"CpuWithoutAProcess", MacAlerts::cpuMessage(withTop(std::nullopt), 0.9), "CPU 占用持续偏高",
                 "已经超过 90% 一分钟了。电脑可能会发热、变卡。"},
        TextCase{"CpuWithAProcess", MacAlerts::cpuMessage(withTop(compiler), 0.95), "CPU 占用持续偏高",
                 "已经超过 95% 一分钟了，同时采样到 Compiler（250%）。电脑可能会发热、变卡。"},
        TextCase{"CpuWithAnUnnamedProcess", MacAlerts::cpuMessage(withTop(process("", 1, 1)), 0.7), "CPU 占用持续偏高",
                 "已经超过 70% 一分钟了。电脑可能会发热、变卡。"},
        TextCase{"CpuThresholdOfTwentyNine", MacAlerts::cpuMessage(withTop(std::nullopt), 29.0 / 100), "CPU 占用持续偏高",
                 "已经超过 29% 一分钟了。电脑可能会发热、变卡。"},
        TextCase{"CpuThresholdOfFiftySeven", MacAlerts::cpuMessage(withTop(std::nullopt), 57.0 / 100), "CPU 占用持续偏高",
                 "已经超过 57% 一分钟了。电脑可能会发热、变卡。"},
        TextCase{"CpuThresholdTruncatesAFraction", MacAlerts::cpuMessage(withTop(std::nullopt), 0.295), "CPU 占用持续偏高",
                 "已经超过 29% 一分钟了。电脑可能会发热、变卡。"},
        TextCase{"MemoryWithoutAProcess", MacAlerts::memoryMessage(withTop(std::nullopt)), "内存压力紧张",
                 "内存快不够用了。退出不用的 App 或浏览器标签页会流畅很多。"},
        TextCase{"MemoryWithAProcess", MacAlerts::memoryMessage(withTop(compiler)), "内存压力紧张",
                 "内存快不够用了，同时采样到 Compiler（1.5 GB）。退出不用的 App 或浏览器标签页会流畅很多。"},
        TextCase{"Storage", MacAlerts::storageMessage(0.034), "存储空间不足",
                 "只剩 3% 可用空间。空间太少会影响系统更新和运行速度，建议清理一下。"},
        TextCase{"Thermal", MacAlerts::thermalMessage(withTop(compiler)), "Mac 温度偏高",
                 "系统已经开始降频散热，同时采样到 Compiler（250%）。可以关掉高负载的任务，保持出风口通畅。"},
        TextCase{"TemperatureRoundsTheTitleAndTruncatesTheThreshold",
                 MacAlerts::temperatureMessage(withTop(std::nullopt), 96.6, 95.9), "CPU 温度 97°C",
                 "已经超过 95°C 半分钟了。"},
        TextCase{"TemperatureWithAProcess", MacAlerts::temperatureMessage(withTop(compiler), 100.2, 100),
                 "CPU 温度 100°C", "已经超过 100°C 半分钟了，同时采样到 Compiler（250%）。"},
        TextCase{"HugeThresholdIsHeldToTheIntegerRange", MacAlerts::temperatureMessage(withTop(std::nullopt), 1, -1e300),
                 "CPU 温度 1°C", "已经超过 -9223372036854775808°C 半分钟了。"},
        TextCase{"Accessory",
                 MacAlerts::accessoryMessage(AccessoryBattery{"AirPods", AccessoryBattery::Kind::headphones,
                                                              {{QString::fromUtf8("左"), 0.1}, {QString::fromUtf8("右"), 0.8}}}),
                 "AirPods 电量低", "还剩 左 10% · 右 80%，记得充电。"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlertIdentifiers, FollowTheKind)
{
    EXPECT_EQ(MacAlerts::identifier(AlertKind::cpu), "kestrova.cpu");
    EXPECT_EQ(MacAlerts::identifier(AlertKind::temperature), "kestrova.temperature");
}

}  // namespace
