#pragma once

#include "platform/SysFs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A file or folder of the kernel's that a sampler reads every second, kept open between reads and read
// from its start each time: the kernel makes a /proc or /sys text (or a folder's list) afresh at every
// read from offset 0, so keeping it open saves the path walk, open and close of each read. A kept
// kernel file that went away with its device fails to read and is opened again by its path; one on
// any other file system (a fixture tree) is opened again once its path names another file or none.
// Not thread-safe.
class KeptHandle {
public:
    KeptHandle(const KeptHandle&) = delete;
    KeptHandle& operator=(const KeptHandle&) = delete;

protected:
    KeptHandle() = default;
    KeptHandle(const SysFs& fs, std::string_view kernelPath, int flags);
    KeptHandle(KeptHandle&& other) noexcept;
    KeptHandle& operator=(KeptHandle&& other) noexcept;
    ~KeptHandle();

    // The open descriptor, opened (again) as needed; -1 when the path cannot be opened. `fresh`
    // tells whether it was opened by this call.
    int descriptor(bool& fresh);
    void close();
    bool onProc() const { return kernel_ && !sysfs_; }

private:
    std::string path_;
    int flags_ = 0;
    int fd_ = -1;
    bool kernel_ = false;  // on procfs or sysfs: never replaced while open
    bool sysfs_ = false;
    uint64_t device_ = 0;  // the opened file, to notice an ordinary file replaced
    uint64_t inode_ = 0;
};

// How the kernel makes a /proc file: whole at once (single_open: the whole text comes with the first
// read that has room for it) or record by record (a read may stop short at a page's end).
enum class ProcText { whole, records };

class KeptFile : public KeptHandle {
public:
    KeptFile() = default;
    // Sysfs attributes and ordinary files always come whole in one read.
    KeptFile(const SysFs& fs, std::string_view kernelPath, ProcText made = ProcText::records);
    KeptFile(KeptFile&&) noexcept = default;
    KeptFile& operator=(KeptFile&&) noexcept = default;

    // As SysFs::readText: the whole text with one trailing newline removed; absent when the file is
    // missing, unreadable or longer than `limit`. The view is good until the next read.
    std::optional<std::string_view> read(size_t limit = 4u << 20);
    // As SysFs::readUInt.
    std::optional<uint64_t> readUInt();

private:
    // Reads from offset 0 into the buffer; the length, or nothing on an error or past the limit.
    std::optional<size_t> readAll(int fd, size_t limit, bool& failed);

    ProcText made_ = ProcText::records;
    std::string buffer_;
};

class KeptFolder : public KeptHandle {
public:
    KeptFolder() = default;
    KeptFolder(const SysFs& fs, std::string_view kernelPath);
    KeptFolder(KeptFolder&&) noexcept = default;
    KeptFolder& operator=(KeptFolder&&) noexcept = default;

    // As SysFs::entries: empty when the folder is missing.
    std::vector<DirEntry> entries();
};

}  // namespace platform
