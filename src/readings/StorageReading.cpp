#include "readings/StorageReading.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

std::optional<int64_t> bytes(uint64_t blocks, uint64_t blockSize)
{
    int64_t out = 0;
    if (__builtin_mul_overflow(blocks, blockSize, &out)) return std::nullopt;
    return out;
}

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    struct passwd pw {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

std::optional<struct statvfs> systemStatVfs(const std::string& path)
{
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0) return std::nullopt;
    return st;
}

}  // namespace

std::optional<StorageReading> StorageReading::read()
{
    return read(homeFolder(), systemStatVfs);
}

std::optional<StorageReading> StorageReading::read(const std::string& path, const StatVfs& statVfs)
{
    auto st = statVfs(path);
    if (!st) return std::nullopt;
    // Linux keeps no purgeable space, so there is no figure for important use. The plain figure is
    // what an ordinary user may still write; the blocks held back for root count neither as free nor
    // as used, so the total is used + available as df shows it.
    VolumeCapacities c;
    uint64_t used = st->f_blocks > st->f_bfree ? uint64_t(st->f_blocks - st->f_bfree) : 0;
    uint64_t usable = 0;
    if (!__builtin_add_overflow(used, uint64_t(st->f_bavail), &usable)) c.total = bytes(usable, st->f_frsize);
    c.available = bytes(st->f_bavail, st->f_frsize);
    return fromCapacities(c);
}

std::optional<StorageReading> StorageReading::fromCapacities(const VolumeCapacities& c)
{
    if (!c.total || *c.total <= 0) return std::nullopt;
    const int64_t total = *c.total;
    std::optional<int64_t> basic;
    if (c.available) basic = std::clamp<int64_t>(*c.available, 0, total);
    if (!basic && !c.availableForImportantUsage) return std::nullopt;

    StorageReading r;
    r.total = total;
    if (!c.availableForImportantUsage) {
        r.available = *basic;
        r.purgeable = 0;
    } else {
        r.available = std::min(total, std::max(*c.availableForImportantUsage, basic.value_or(0)));
        if (basic) r.purgeable = r.available - *basic;
    }
    return r;
}
