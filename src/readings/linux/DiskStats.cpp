#include "readings/linux/DiskStats.h"

#include "readings/linux/KernelText.h"

#include <limits>
#include <string_view>

namespace linuxsys {

namespace {

constexpr uint64_t sectorBytes = 512;  // the kernel counts 512-byte sectors whatever the disk's own size
constexpr uint64_t maxCount = std::numeric_limits<uint64_t>::max();

// Absent when the field is no count.
std::optional<uint64_t> sectorsToBytes(std::string_view field)
{
    auto sectors = platform::parseUInt(field);
    if (!sectors) return std::nullopt;
    return *sectors > maxCount / sectorBytes ? maxCount : *sectors * sectorBytes;
}

// The fields of a statistics line that count: the name and the sectors read and written.
struct StatLine {
    std::string_view name;
    std::string_view sectorsRead;
    std::string_view sectorsWritten;
};

// major minor name reads merged sectors-read ms writes merged sectors-written ...; nothing for a line
// without a name. A line cut short names its disk with counts that cannot be read.
std::optional<StatLine> parseLine(std::string_view line)
{
    std::string_view f[10];
    size_t count = 0, i = 0;
    while (i < line.size() && count < 10) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) f[count++] = line.substr(start, i - start);
    }
    if (count < 3) return std::nullopt;
    return StatLine{f[2], f[5], f[9]};
}

}  // namespace

DiskStats::DiskStats(platform::SysFs fs) : fs_(std::move(fs)), stats_(fs_, "/proc/diskstats") {}

std::optional<DiskIOSampler::Drives> DiskStats::counters()
{
    auto text = stats_.read();
    if (!text) return std::nullopt;

    std::vector<StatLine> lines;
    std::string_view rest(*text);
    while (!rest.empty()) {
        auto line = parseLine(procfs::nextLine(rest));
        if (line && line->name != "." && line->name != "..") lines.push_back(*line);
    }

    bool same = lines.size() == listed_.size();
    for (size_t i = 0; same && i < lines.size(); ++i) same = lines[i].name == listed_[i];
    if (!same) {
        listed_.clear();
        devices_.clear();
        for (const StatLine& line : lines) {
            listed_.emplace_back(line.name);
            // Names with a slash ("cciss/c0d0") appear in sysfs with a '!' instead.
            std::string name(line.name);
            for (char& c : name)
                if (c == '/') c = '!';
            const std::string dir = "/sys/block/" + name;
            const bool whole = fs_.exists(dir + "/device");
            devices_.push_back({name, whole, whole ? platform::KeptFile(fs_, dir + "/diskseq") : platform::KeptFile()});
        }
    }

    DiskIOSampler::Drives drives;
    for (size_t i = 0; i < lines.size(); ++i) {
        Device& device = devices_[i];
        if (!device.whole) continue;
        DiskIOSampler::Counters c;
        c.read = sectorsToBytes(lines[i].sectorsRead);
        c.written = sectorsToBytes(lines[i].sectorsWritten);
        // Read every time: a disk plugged in again under the same name has a new number.
        std::string key = device.name;
        if (auto seq = device.sequence.readUInt()) {
            key += '#';
            key += std::to_string(*seq);
        }
        drives[key] = c;
    }
    if (drives.empty()) return std::nullopt;
    return drives;
}

}  // namespace linuxsys

DiskIOSampler::DiskIOSampler(const platform::SysFs& fs, const platform::Clock& clock)
    : DiskIOSampler(std::make_unique<linuxsys::DiskStats>(fs), clock)
{
}
