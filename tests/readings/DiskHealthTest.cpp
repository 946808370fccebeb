/*
 * Tests how disk health figures are read from an NVMe SMART / Health log. A fixed-size log is laid
 * out in memory, and a fake admin-command callable hands it back to `DiskHealth::read` or
 * `nvmeReadSMART` in place of the ioctl. The fake records which controller was asked and with what
 * command. The laptop fixture supplies the controllers, and the given home path decides which one
 * is tried first. The cases check decoded fields, derived life and problem flags, temperatures,
 * wide counters, controller order, fallthrough on a failed controller, `nvmeReadSMART`'s return
 * codes and the real ioctl on non-devices.
 */
#include "readings/DiskHealth.h"
#include "readings/nvme/NVMeSMART.h"

#include "TestEnvironment.h"

#include <QTemporaryDir>
#include <cstring>
#include <linux/nvme_ioctl.h>
#include <gtest/gtest.h>
#include <map>

namespace {

// A SMART / Health log laid out as the drive sends it (little-endian).
struct Log {
    // Zeroed, so any field a test leaves unset reads as 0.
    uint8_t bytes[nvmeSMARTLogSize] = {};

    // Writes `value` least significant byte first over `width` bytes. Bytes past the eighth are
    // zero, so a 2-byte write of 308 stores 0x34 then 0x01.
    Log& at(size_t offset, uint64_t value, size_t width)
    {
        for (size_t i = 0; i < width; ++i) bytes[offset + i] = uint8_t(i < 8 ? value >> (8 * i) : 0);
        return *this;
    }
    // A 128-bit log counter: the low 64 bits at `offset`, the high 64 bits right after.
    Log& counter(size_t offset, uint64_t low, uint64_t high = 0)
    {
        at(offset, low, 8);
        at(offset + 8, high, 8);
        return *this;
    }
    // A healthy drive: 2 % used, full spare, 35 °C.
    static Log healthy() { return Log().at(1, 308, 2).at(3, 100, 1).at(4, 10, 1).at(5, 2, 1); }
};

// The fixture tree whose controllers and mounts the reader walks.
platform::SysFs laptop() { return platform::SysFs(testenv::fixtures().toStdString() + "/disk/laptop"); }

// Answers for each controller device (by its kernel name), recording what was asked.
struct FakeDrives {
    std::map<std::string, std::pair<int, Log>> answers;
    std::vector<std::string> asked;
    std::vector<nvme_passthru_cmd> commands;

    // The callable captures `this`, so a `FakeDrives` must outlive every call made through it.
    // Here `read` runs while the object is still in scope.
    NVMeAdminCommand submit()
    {
        return [this](const std::string& path, nvme_passthru_cmd& cmd) {
            // The controller key is the path's last component, so `/dev/nvme0` is looked up as
            // `nvme0`.
            std::string name = path.substr(path.rfind('/') + 1);
            asked.push_back(name);
            commands.push_back(cmd);
            auto it = answers.find(name);
            // An unlisted controller fails like a denied ioctl, with -1.
            if (it == answers.end()) return -1;
            // The log is copied only into a buffer of exactly log size, the way the device fills
            // the reader's buffer. The stored status is returned even when nonzero.
            if (cmd.addr && cmd.data_len == nvmeSMARTLogSize)
                std::memcpy(reinterpret_cast<void*>(uintptr_t(cmd.addr)), it->second.second.bytes, nvmeSMARTLogSize);
            return it->second.first;
        };
    }
};

// Serves `log` from `nvme0` alone, which is the controller tried first for `/home/ana`.
std::optional<DiskHealth> healthOf(const Log& log)
{
    FakeDrives drives;
    drives.answers["nvme0"] = {0, log};
    return DiskHealth::read(laptop(), "/home/ana", drives.submit());
}

}  // namespace

TEST(DiskHealth, FieldsFromTheLog)
{
    Log log = Log::healthy();
    // Byte 0 is cleared, so no critical warning. Data units count 512000 bytes each: 2000 read
    // gives 1024000000 bytes and 1000 written gives 512000000. 812, 4321, 37 and 0 land in power
    // cycles, power-on hours, unsafe shutdowns and media errors.
    log.at(0, 0, 1).counter(32, 2000).counter(48, 1000).counter(112, 812).counter(128, 4321).counter(144, 37).counter(160, 0);
    auto h = healthOf(log);
    ASSERT_TRUE(h);
    DiskHealth expected;
    expected.percentageUsed = 2;
    expected.availableSpare = 100;
    expected.availableSpareThreshold = 10;
    expected.temperature = 35;
    expected.bytesRead = 1024000000;
    expected.bytesWritten = 512000000;
    expected.powerCycles = 812;
    expected.powerOnHours = 4321;
    expected.unsafeShutdowns = 37;
    EXPECT_EQ(*h, expected);
    // Life remaining is 100 minus percentage used: 100 − 2 = 98.
    EXPECT_EQ(h->lifeRemaining(), 98);
    EXPECT_FALSE(h->hasProblem());
}

struct DerivedCase {
    const char* what;
    Log log;
    int64_t lifeRemaining;
    bool hasProblem;
};

// Lets gtest name a failing case by its label instead of dumping the log bytes.
void PrintTo(const DerivedCase& c, std::ostream* os) { *os << c.what; }

class DiskHealthDerived : public testing::TestWithParam<DerivedCase> {};

TEST_P(DiskHealthDerived, FromLog)
{
    auto h = healthOf(GetParam().log);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->lifeRemaining(), GetParam().lifeRemaining);
    EXPECT_EQ(h->hasProblem(), GetParam().hasProblem);
}

// Life never drops below 0: 130 % used gives 0. A problem is flagged when spare is at or below its
// threshold, when the low half of media errors is nonzero, or when any critical warning bit is
// set. Errors only in the high half do not count.
INSTANTIATE_TEST_SUITE_P(
    Logs, DiskHealthDerived,
    testing::Values(DerivedCase{"used3", Log::healthy().at(5, 3, 1), 97, false},
                    DerivedCase{"usedPastRating", Log::healthy().at(5, 130, 1), 0, false},
                    DerivedCase{"spareAtThreshold", Log::healthy().at(3, 10, 1).at(4, 10, 1), 98, true},
                    DerivedCase{"spareAboveThreshold", Log::healthy().at(3, 11, 1).at(4, 10, 1), 98, false},
                    DerivedCase{"oneMediaError", Log::healthy().counter(160, 1), 98, true},
                    DerivedCase{"mediaErrorsOnlyInHighHalf", Log::healthy().counter(160, 0, 1), 98, false},
                    DerivedCase{"criticalWarning", Log::healthy().at(0, 0x04, 1), 98, true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(DiskHealth, Temperature)
{
    // Celsius is kelvin minus 273: 310 gives 37 and 274 gives 1. 273 K (0 °C) and 0 K give no
    // temperature.
    const std::pair<uint64_t, std::optional<int64_t>> cases[] = {{310, 37}, {274, 1}, {273, std::nullopt}, {0, std::nullopt}};
    for (const auto& [kelvin, celsius] : cases) {
        auto h = healthOf(Log::healthy().at(1, kelvin, 2));
        ASSERT_TRUE(h);
        EXPECT_EQ(h->temperature, celsius) << kelvin << " K";
    }
}

TEST(DiskHealth, WideCountersKeepTheirLow64Bits)
{
    // `big` has the top bit set, which proves the full unsigned low half survives. The high halves
    // (7, 1, all ones, 0xFFFF) are all ignored.
    const uint64_t big = (uint64_t(1) << 63) + 5;
    auto h = healthOf(Log::healthy()
                          .counter(48, 1000, 7)
                          .counter(128, big, 1)
                          .counter(112, UINT64_MAX, UINT64_MAX)
                          .counter(144, 3, 0xFFFF));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->bytesWritten, 512000000.0);
    EXPECT_EQ(h->powerOnHours, big);
    EXPECT_EQ(h->powerCycles, UINT64_MAX);
    EXPECT_EQ(h->unsafeShutdowns, 3u);
}

// One command is sent. The expected fields pin the opcode and dword 10 the reader builds, a
// namespace of all ones, and a 512-byte transfer into a real buffer.
TEST(DiskHealth, AsksForTheHealthLogOfAllNamespaces)
{
    FakeDrives drives;
    drives.answers["nvme0"] = {0, Log::healthy()};
    ASSERT_TRUE(DiskHealth::read(laptop(), "/home/ana", drives.submit()));
    ASSERT_EQ(drives.commands.size(), 1u);
    const nvme_passthru_cmd& cmd = drives.commands[0];
    EXPECT_EQ(cmd.opcode, 0x02);
    EXPECT_EQ(cmd.nsid, 0xFFFFFFFFu);
    EXPECT_EQ(cmd.cdw10, 0x007F0002u);
    EXPECT_EQ(cmd.data_len, 512u);
    EXPECT_NE(cmd.addr, 0u);
}

TEST(DiskHealth, ControllerOrder)
{
    // The home folder's controller comes first; the drive in the Thunderbolt enclosure is never asked.
    FakeDrives drives;
    // No controller answers, so `read` gives nothing. For a path outside home, `nvme2` is tried
    // before `nvme0`.
    EXPECT_FALSE(DiskHealth::read(laptop(), "/data/ana", drives.submit()));
    EXPECT_EQ(drives.asked, (std::vector<std::string>{"nvme2", "nvme0"}));

    FakeDrives fromHome;
    EXPECT_FALSE(DiskHealth::read(laptop(), "/home/ana", fromHome.submit()));
    EXPECT_EQ(fromHome.asked, (std::vector<std::string>{"nvme0", "nvme2"}));
}

TEST(DiskHealth, AFailedControllerMovesOnToTheNext)
{
    FakeDrives drives;
    // A nonzero status counts as failure even though data came back, so its 50 % is never used.
    drives.answers["nvme0"] = {0x4002, Log::healthy().at(5, 50, 1)};  // the drive refused: NVMe status
    drives.answers["nvme2"] = {0, Log::healthy().at(5, 7, 1)};
    auto h = DiskHealth::read(laptop(), "/home/ana", drives.submit());
    ASSERT_TRUE(h);
    EXPECT_EQ(h->percentageUsed, 7);
}

TEST(NVMeSMART, StatusCodes)
{
    NVMeSMARTResult r;
    r.percentageUsed = 9;

    FakeDrives denied;  // a normal user: every ioctl fails
    // Controllers exist but every call fails: the result is -2, and the output is reset to 0
    // rather than left at 9.
    EXPECT_EQ(nvmeReadSMART(&r, laptop(), "/home/ana", denied.submit()), -2);
    EXPECT_EQ(r.percentageUsed, 0);

    FakeDrives none;
    // A tree with no NVMe controllers also gives -2, without sending a single command.
    EXPECT_EQ(nvmeReadSMART(&r, platform::SysFs(testenv::fixtures().toStdString() + "/disk/vm"), "/", none.submit()), -2);
    EXPECT_TRUE(none.asked.empty());

    QTemporaryDir empty(testenv::scratchDir() + "/nvme-XXXXXX");
    // An empty tree, with nothing to look at, gives -1.
    EXPECT_EQ(nvmeReadSMART(&r, platform::SysFs(empty.path().toStdString()), "/", none.submit()), -1);
}

TEST(NVMeSMART, RealIoctlRefusesAFileThatIsNoDevice)
{
    nvme_passthru_cmd cmd{};
    // The real ioctl path gives -1 both for a plain file and for a path that does not exist.
    EXPECT_EQ(nvmeAdminIoctl(testenv::fixtures().toStdString() + "/disk/laptop/dev/nvme0", cmd), -1);
    EXPECT_EQ(nvmeAdminIoctl(testenv::fixtures().toStdString() + "/disk/laptop/dev/missing", cmd), -1);
}
