#include "testing/FakeClock.h"
#include "readings/GPUReading.h"
#include "readings/linux/GpuCounters.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

void put(const QString& path, const QByteArray& text)
{
    QDir().mkpath(path.left(path.lastIndexOf('/')));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text + "\n");
}

GPUReading load(double utilization, std::optional<uint64_t> memory = std::nullopt)
{
    return GPUReading{utilization, std::nullopt, std::nullopt, memory};
}

// One Intel card whose idle counter lives at `counter` below the card; the steps feed it.
struct Step {
    double seconds;           // clock advance before the read
    const char* idleMs;       // counter value, nullptr: unchanged
    const char* status;       // runtime power state, nullptr: unchanged
    std::optional<double> expected;
};

TEST(IntelGpuLoad, FollowsIdleResidency)
{
    struct Row {
        const char* what;
        const char* counter;
        std::vector<Step> steps;
    } rows[] = {
        {"i915 first GT, primes then measures",
         "gt/gt0/rc6_residency_ms",
         {{0, "1000", "active", std::nullopt}, {1, "1250", nullptr, 0.75}, {2, "3250", nullptr, 0.0}}},
        {"older i915 counter",
         "power/rc6_residency_ms",
         {{0, "0", nullptr, std::nullopt}, {0.5, "400", nullptr, 0.2}}},
        {"idle longer than the interval clamps to idle",
         "gt/gt0/rc6_residency_ms",
         {{0, "0", nullptr, std::nullopt}, {1, "1100", nullptr, 0.0}}},
        {"counter going back keeps the last load, then measures again",
         "gt/gt0/rc6_residency_ms",
         {{0, "5000", nullptr, std::nullopt}, {1, "5600", nullptr, 0.4}, {1, "10", nullptr, 0.4}, {1, "510", nullptr, 0.5}}},
        {"sleeping card is idle and primes again when it wakes",
         "gt/gt0/rc6_residency_ms",
         {{0, "0", "active", std::nullopt},
          {1, "100", nullptr, 0.9},
          {1, "100", "suspended", 0.0},
          {30, "900", "active", 0.0},
          {1, "1400", nullptr, 0.5}}},
        {"no time passed keeps the last load",
         "gt/gt0/rc6_residency_ms",
         {{0, "0", nullptr, std::nullopt}, {1, "800", nullptr, 0.2}, {0, "800", nullptr, 0.2}}},
        {"xe render GT of the tile, not the media GT listed first",
         "device/tile0/gt1/gtidle/idle_residency_ms",
         {{0, "0", nullptr, std::nullopt}, {1, "300", nullptr, 0.7}}},
    };
    int n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const QString root = testenv::scratchDir() + QString("/intel-%1").arg(n++);
        const QString card = root + "/sys/class/drm/card0/";
        QDir().mkpath(card + "device/power");
        if (QByteArray(r.counter).startsWith("device/tile0")) {
            put(card + "device/tile0/gt0/gtidle/name", "gt0-mc");
            put(card + "device/tile0/gt0/gtidle/idle_residency_ms", "0");
            put(card + "device/tile0/gt1/gtidle/name", "gt1-rc");
        }
        platform::SysFs fs(root.toStdString());
        platform::FakeClock clock;
        linuxsys::gpuload::Counters counters(clock, std::make_shared<linuxsys::gpuload::Nvml>("/nonexistent/libnvidia-ml.so.1"));
        int s = 0;
        for (const auto& step : r.steps) {
            SCOPED_TRACE(s++);
            clock.advance(step.seconds);
            if (step.idleMs) put(card + r.counter, step.idleMs);
            if (step.status) put(card + "device/power/runtime_status", step.status);
            auto got = GPUReading::read(fs, &counters);
            if (step.expected) {
                ASSERT_TRUE(got);
                EXPECT_NEAR(got->utilization, *step.expected, 1e-9);
            } else {
                EXPECT_EQ(got, std::nullopt);
            }
        }
        // Without the counters the Intel card cannot be measured at all.
        EXPECT_EQ(GPUReading::read(fs), std::nullopt);
    }
}

struct FakeLibrary {
    void* handle = dlopen(KESTROVA_FAKE_NVML, RTLD_NOW | RTLD_LOCAL);
    void setCard(const char* address, unsigned utilization, unsigned long long used, const char* name)
    {
        reinterpret_cast<void (*)(const char*, unsigned, unsigned long long, const char*)>(
            dlsym(handle, "fakeNvmlSetCard"))(address, utilization, used, name);
    }
    int calls() { return reinterpret_cast<int (*)()>(dlsym(handle, "fakeNvmlCalls"))(); }
    ~FakeLibrary()
    {
        if (handle) dlclose(handle);
    }
};

// An NVIDIA laptop: an Intel card with a fixed load of 30 % and one NVIDIA card bound to its driver.
QString nvidiaLaptop(const char* name, const char* nvidiaStatus)
{
    const QString root = testenv::scratchDir() + "/" + name;
    const QString nvidia = root + "/sys/bus/pci/drivers/nvidia/0000:01:00.0";
    put(nvidia + "/power/runtime_status", nvidiaStatus);
    put(root + "/sys/bus/pci/drivers/nvidia/new_id", "");
    put(root + "/sys/class/drm/card0/device/gpu_busy_percent", "30");
    return root;
}

TEST(NvidiaGpuLoad, AsksTheLibraryOnlyForAwakeCards)
{
    FakeLibrary fake;
    ASSERT_TRUE(fake.handle);
    fake.setCard("0000:01:00.0", 64, 1536ull << 20, "NVIDIA GeForce RTX 3050 Laptop GPU");
    platform::FakeClock clock;

    {
        SCOPED_TRACE("awake: the busier NVIDIA card wins with its memory");
        platform::SysFs fs(nvidiaLaptop("nv-awake", "active").toStdString());
        linuxsys::gpuload::Counters counters(clock, std::make_shared<linuxsys::gpuload::Nvml>(KESTROVA_FAKE_NVML));
        EXPECT_EQ(GPUReading::read(fs, &counters), load(0.64, 1536ull << 20));
        EXPECT_EQ(GPUInfo::read(fs, &counters).model, QString("NVIDIA GeForce RTX 3050 Laptop GPU"));
    }
    {
        SCOPED_TRACE("more in use than the card's 4 GiB: the load without the memory");
        fake.setCard("0000:01:00.0", 64, (4ull << 30) + 1, "NVIDIA GeForce RTX 3050 Laptop GPU");
        platform::SysFs fs(nvidiaLaptop("nv-overfull", "active").toStdString());
        linuxsys::gpuload::Counters counters(clock, std::make_shared<linuxsys::gpuload::Nvml>(KESTROVA_FAKE_NVML));
        EXPECT_EQ(GPUReading::read(fs, &counters), load(0.64));
        fake.setCard("0000:01:00.0", 64, 1536ull << 20, "NVIDIA GeForce RTX 3050 Laptop GPU");
    }
    {
        SCOPED_TRACE("asleep: idle, and the card is not asked");
        platform::SysFs fs(nvidiaLaptop("nv-asleep", "suspended").toStdString());
        linuxsys::gpuload::Counters counters(clock, std::make_shared<linuxsys::gpuload::Nvml>(KESTROVA_FAKE_NVML));
        const int before = fake.calls();
        EXPECT_EQ(GPUReading::read(fs, &counters), load(0.3));
        EXPECT_EQ(GPUInfo::read(fs, &counters).model, std::nullopt);
        EXPECT_EQ(fake.calls(), before);
    }
    {
        SCOPED_TRACE("no library: the other cards still count");
        platform::SysFs fs(nvidiaLaptop("nv-nolib", "active").toStdString());
        linuxsys::gpuload::Counters counters(clock, std::make_shared<linuxsys::gpuload::Nvml>("/nonexistent/libnvidia-ml.so.1"));
        EXPECT_EQ(GPUReading::read(fs, &counters), load(0.3));
    }
    {
        SCOPED_TRACE("a card the library does not know gives nothing");
        const QString root = nvidiaLaptop("nv-unknown", "active");
        QDir().rename(root + "/sys/bus/pci/drivers/nvidia/0000:01:00.0", root + "/sys/bus/pci/drivers/nvidia/0000:02:00.0");
        platform::SysFs fs(root.toStdString());
        linuxsys::gpuload::Counters counters(clock, std::make_shared<linuxsys::gpuload::Nvml>(KESTROVA_FAKE_NVML));
        EXPECT_EQ(GPUReading::read(fs, &counters), load(0.3));
    }
}

}  // namespace
