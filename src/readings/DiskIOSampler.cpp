#include "readings/DiskIOSampler.h"

#include <limits>
#include <string_view>
#include <vector>

namespace {

constexpr uint64_t sectorBytes = 512;  // the kernel counts 512-byte sectors whatever the disk's own size
constexpr uint64_t maxCount = std::numeric_limits<uint64_t>::max();

uint64_t addSaturating(uint64_t a, uint64_t b) { return a > maxCount - b ? maxCount : a + b; }

uint64_t sectorsToBytes(uint64_t sectors) { return sectors > maxCount / sectorBytes ? maxCount : sectors * sectorBytes; }

std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

}  // namespace

DiskIOSampler::DiskIOSampler(platform::SysFs fs, const platform::Clock& clock) : fs_(std::move(fs)), clock_(&clock) {}

std::optional<DiskIOSampler::Drives> DiskIOSampler::readCounters(const platform::SysFs& fs)
{
    auto text = fs.readText("/proc/diskstats");
    if (!text) return std::nullopt;

    Drives drives;
    std::string_view rest(*text);
    while (!rest.empty()) {
        size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);

        // major minor name reads merged sectors-read ms writes merged sectors-written ...
        auto f = fields(line);
        if (f.size() < 10) continue;
        std::string name(f[2]);
        if (name == "." || name == "..") continue;
        // Names with a slash ("cciss/c0d0") appear in sysfs with a '!' instead.
        for (char& c : name)
            if (c == '/') c = '!';
        const std::string dir = "/sys/block/" + name;
        if (!fs.exists(dir + "/device")) continue;

        Counters c;
        c.read = sectorsToBytes(platform::parseUInt(f[5]).value_or(0));
        c.written = sectorsToBytes(platform::parseUInt(f[9]).value_or(0));
        std::string key = name;
        if (auto seq = fs.readUInt(dir + "/diskseq")) key += "#" + std::to_string(*seq);
        drives[key] = c;
    }
    if (drives.empty()) return std::nullopt;
    return drives;
}

std::optional<DiskIOReading> DiskIOSampler::sample()
{
    auto drives = readCounters(fs_);
    if (!drives) {
        previous_.reset();
        return std::nullopt;
    }
    const double now = clock_->monotonic();
    const double elapsed = previous_ ? now - previous_->time : 0;

    DiskIOReading r;
    for (const auto& [id, c] : *drives) {
        r.totalRead = addSaturating(r.totalRead, c.read);
        r.totalWritten = addSaturating(r.totalWritten, c.written);
        if (!(elapsed > 0) || !previous_) continue;
        auto old = previous_->drives.find(id);
        if (old == previous_->drives.end()) continue;
        // A counter that went back (a restarted driver) says nothing about this interval.
        if (c.read >= old->second.read) r.readRate += double(c.read - old->second.read) / elapsed;
        if (c.written >= old->second.written) r.writeRate += double(c.written - old->second.written) / elapsed;
    }
    previous_ = Previous{std::move(*drives), now};
    return r;
}
