#pragma once

#include "platform/SysFs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A file read again and again, kept open between reads and read from its start each time. The
// kernel makes a /proc or /sys file's text afresh at every read from offset 0, so a reader that
// samples every second saves the path walk, open and close of each read. A kept kernel file that
// went away with its device fails to read and is opened again by its path; a file on any other file
// system (a fixture tree) is opened again once it was removed or replaced. Not thread-safe.
class KeptFile {
public:
    KeptFile() = default;
    KeptFile(const SysFs& fs, std::string_view kernelPath);
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;
    KeptFile(KeptFile&& other) noexcept;
    KeptFile& operator=(KeptFile&& other) noexcept;
    ~KeptFile();

    // As SysFs::readText: the whole text with one trailing newline removed; absent when the file is
    // missing, unreadable or longer than `limit`. The view is good until the next read.
    std::optional<std::string_view> read(size_t limit = 4u << 20);
    // As SysFs::readUInt.
    std::optional<uint64_t> readUInt();

private:
    bool open();
    void close();
    bool stillThePath() const;
    // Reads from offset 0 into the buffer; the length, or nothing on an error or past the limit.
    std::optional<size_t> readAll(size_t limit, bool& failed);

    std::string path_;
    int fd_ = -1;
    bool kernel_ = false;     // on procfs or sysfs: never replaced while open
    bool oneRead_ = false;    // a sysfs attribute, whose whole text comes in one read
    uint64_t device_ = 0;     // the opened file, to notice an ordinary file replaced
    uint64_t inode_ = 0;
    std::string buffer_;
};

}  // namespace platform
