#pragma once

#include "platform/SysFs.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace linuxsys::procfs {

// One file of /proc/<pid> (stat, statm, status), optionally kept open between samples: the kernel makes
// the text afresh at every read from offset 0, so a kept file costs one read where opening it costs a
// path walk, an open and a close. The caller drops it when the pid's folder is no longer the one it
// was opened in (a new process under the same pid). Move-only; not thread-safe.
class PidFile {
public:
    PidFile() = default;
    PidFile(const PidFile&) = delete;
    PidFile& operator=(const PidFile&) = delete;
    PidFile(PidFile&& other) noexcept;
    PidFile& operator=(PidFile&& other) noexcept;
    ~PidFile();

    // The whole text into `buffer`; absent when the file is missing, unreadable (the process ended) or
    // `limit` bytes or longer. With `keep` the file stays open for the next read.
    std::optional<std::string_view> read(const platform::SysFs& fs, int32_t pid, std::string_view name,
                                         std::string& buffer, size_t limit, bool keep);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    // Why the last read failed (errno): ESRCH on a kept file once its process is gone.
    int lastError() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

// How many files a process scan may keep open: half of what the process may open, so the rest of
// the program never runs short.
size_t keptFileBudget();

// Whether any swap is in use, from /proc/meminfo's text; absent when the text doesn't say. Without
// swap in use no process has memory in swap.
std::optional<bool> swapInUse(std::string_view meminfo);

// Resident anonymous memory in bytes from /proc/<pid>/statm's text (resident − shared pages, the
// same count as status's RssAnon); absent when malformed or too large to count in bytes.
std::optional<uint64_t> statmAnonymousBytes(std::string_view statm, uint64_t pageSize);

// The most memory one process can hold, in bytes: the machine's memory plus its swap (a footprint
// counts swapped-out pages too), from /proc/meminfo's text; `readings::mostBytes` when the text
// doesn't say or says more.
uint64_t processMemoryBound(std::string_view meminfo);

}  // namespace linuxsys::procfs
