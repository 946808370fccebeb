#include "readings/linux/PidFiles.h"

#include "readings/Plausible.h"
#include "readings/linux/KernelText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace linuxsys::procfs {

PidFile::PidFile(PidFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

PidFile& PidFile::operator=(PidFile&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

PidFile::~PidFile() { close(); }

void PidFile::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::optional<std::string_view> PidFile::read(const platform::SysFs& fs, int32_t pid, std::string_view name,
                                              std::string& buffer, size_t limit, bool keep)
{
    if (fd_ < 0) {
        std::string path = "/proc/" + std::to_string(pid) + "/";
        path += name;
        fd_ = ::open(fs.path(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) {
            error_ = errno;
            return std::nullopt;
        }
    }
    if (buffer.size() < limit) buffer.resize(limit);
    // The kernel hands out these files whole at the first read that has room, so a short read is the
    // end (as for an ordinary file in a fixture tree).
    ssize_t n = 0;
    do {
        n = ::pread(fd_, buffer.data(), limit, 0);
    } while (n < 0 && errno == EINTR);
    error_ = n < 0 ? errno : 0;
    if (!keep || n < 0) close();
    if (n < 0 || size_t(n) >= limit) return std::nullopt;
    return std::string_view(buffer.data(), size_t(n));
}

size_t keptFileBudget()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 4096;
    return std::min<size_t>(size_t(limit.rlim_cur) / 2, 8192);
}

std::optional<bool> swapInUse(std::string_view meminfo)
{
    const auto total = kibibyteField(meminfo, "SwapTotal");
    const auto free = kibibyteField(meminfo, "SwapFree");
    if (!total || !free) return std::nullopt;
    return *free < *total;
}

std::optional<uint64_t> statmAnonymousBytes(std::string_view statm, uint64_t pageSize)
{
    uint64_t values[3] = {};
    for (uint64_t& v : values) {
        std::string_view word = nextWord(statm);
        auto res = std::from_chars(word.data(), word.data() + word.size(), v);
        if (word.empty() || res.ec != std::errc() || res.ptr != word.data() + word.size()) return std::nullopt;
    }
    // size resident shared: the shared pages are the file-backed and shared-memory ones.
    const uint64_t resident = values[1], shared = values[2];
    const uint64_t pages = resident >= shared ? resident - shared : 0;
    if (pageSize != 0 && pages > std::numeric_limits<uint64_t>::max() / pageSize) return std::nullopt;
    return pages * pageSize;
}

uint64_t processMemoryBound(std::string_view meminfo)
{
    const auto total = kibibyteField(meminfo, "MemTotal");
    if (!total || *total > readings::mostBytes) return readings::mostBytes;
    const uint64_t swap = kibibyteField(meminfo, "SwapTotal").value_or(0);
    return swap > readings::mostBytes - *total ? readings::mostBytes : *total + swap;
}

}  // namespace linuxsys::procfs
