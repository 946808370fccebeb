#include "MonitorTestSupport.h"
#include "TestEnvironment.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace monitortest;

namespace {

void writeFile(const std::filesystem::path& path, const char* text)
{
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs(text, f);
    std::fclose(f);
}

// Lets a reader blocked on the FIFO go on with the given text; false when no reader waits.
bool feedFifo(const std::filesystem::path& fifo, const char* text)
{
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool whole = ::write(fd, text, std::strlen(text)) == ssize_t(std::strlen(text));
    ::close(fd);
    return whole;
}

}  // namespace

// A peripheral's capacity that never answers (a FIFO nobody writes) must not hold up the tick, nor
// the machine's own power and battery readings; the accessory shows once the device answers.
TEST(SlowSupply, APeripheralThatDoesNotAnswerHoldsUpNothing)
{
    QTemporaryDir dir(testenv::scratchDir() + "/slow-supply-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path root = dir.path().toStdString();
    std::filesystem::copy((testenv::fixtures() + "/power/thinkpad-discharging").toStdString(), root,
                          std::filesystem::copy_options::recursive);
    const std::filesystem::path mouse = root / "sys/class/power_supply/hid-00:11:22:33:44:55-battery";
    std::filesystem::create_directories(mouse);
    writeFile(mouse / "scope", "Device\n");
    writeFile(mouse / "type", "Battery\n");
    writeFile(mouse / "model_name", "Travel Mouse\n");
    ASSERT_EQ(::mkfifo((mouse / "capacity").c_str(), 0600), 0);

    FakeSystem sys;
    MonitorEnvironment env = sys.environment();
    env.utility = std::make_shared<UtilityPool>();
    const platform::SysFs fs(root.string());
    env.readers.power = [fs] { return MacPowerReading::read(fs); };
    env.readers.battery = [fs] { return MacBatteryReading::read(fs); };
    env.readers.accessories = [fs] { return AccessoryBattery::readAll(fs, {}); };

    struct Release {
        std::filesystem::path fifo;
        ~Release() { feedFifo(fifo, ""); }
    } release{mouse / "capacity"};

    auto m = std::make_unique<MacMonitor>(std::move(env));
    for (int t = 0; t < 6; ++t) m->tick();  // the accessory read starts at t = 5
    EXPECT_EQ(m->tickCount(), 6);
    QTRY_VERIFY(m->power().has_value());
    QTRY_VERIFY(m->battery().has_value());
    EXPECT_TRUE(m->readingAccessories());
    EXPECT_TRUE(m->accessories().empty());

    // The device answers: the read that waited completes.
    QTRY_VERIFY(feedFifo(mouse / "capacity", "40\n"));
    QTRY_VERIFY(!m->readingAccessories());
    ASSERT_EQ(m->accessories().size(), 1u);
    EXPECT_EQ(m->accessories()[0].name, QStringLiteral("Travel Mouse"));
    EXPECT_DOUBLE_EQ(m->accessories()[0].parts[0].level, 0.4);
}

// A machine battery whose driver answers slowly holds up neither the tick nor the other readings.
TEST(SlowSupply, ASlowMachineBatteryHoldsUpNoTick)
{
    struct Gate {
        std::promise<void> open;
        std::shared_future<void> passed = open.get_future().share();
        bool opened = false;
        void release()
        {
            if (!std::exchange(opened, true)) open.set_value();
        }
        ~Gate() { release(); }
    } gate;

    FakeSystem sys;
    MonitorEnvironment env = sys.environment();
    env.utility = std::make_shared<UtilityPool>();
    env.readers.power = [wait = gate.passed, p = sys.power] { wait.wait(); return p; };
    env.readers.battery = [wait = gate.passed, b = sys.battery] { wait.wait(); return b; };
    auto m = std::make_unique<MacMonitor>(std::move(env));
    for (int t = 0; t < 3; ++t) m->tick();
    EXPECT_EQ(m->tickCount(), 3);
    EXPECT_TRUE(m->memory().has_value());
    EXPECT_FALSE(m->power().has_value());
    EXPECT_FALSE(m->battery().has_value());

    gate.release();
    QTRY_VERIFY(m->power().has_value() && m->battery().has_value());
    EXPECT_EQ(m->power(), sys.power);
    EXPECT_EQ(m->battery(), sys.battery);
}
