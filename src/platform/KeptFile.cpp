#include "platform/KeptFile.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace platform {

KeptHandle::KeptHandle(const SysFs& fs, std::string_view kernelPath, int flags)
    : path_(fs.path(kernelPath)), flags_(flags)
{
}

KeptHandle::KeptHandle(KeptHandle&& other) noexcept
    : path_(std::move(other.path_)), flags_(other.flags_), fd_(std::exchange(other.fd_, -1)),
      kernel_(other.kernel_), sysfs_(other.sysfs_), device_(other.device_), inode_(other.inode_)
{
}

KeptHandle& KeptHandle::operator=(KeptHandle&& other) noexcept
{
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        flags_ = other.flags_;
        fd_ = std::exchange(other.fd_, -1);
        kernel_ = other.kernel_;
        sysfs_ = other.sysfs_;
        device_ = other.device_;
        inode_ = other.inode_;
    }
    return *this;
}

KeptHandle::~KeptHandle() { close(); }

void KeptHandle::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int KeptHandle::descriptor(bool& fresh)
{
    fresh = false;
    struct stat st;
    // An ordinary file may have been removed or replaced since it was opened; its path decides.
    if (fd_ >= 0 && !kernel_ && (::stat(path_.c_str(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_))
        close();
    if (fd_ >= 0 || path_.empty()) return fd_;
    fd_ = ::open(path_.c_str(), flags_ | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) return -1;
    fresh = true;
    struct statfs where;
    const bool known = ::fstatfs(fd_, &where) == 0;
    kernel_ = known && (where.f_type == PROC_SUPER_MAGIC || where.f_type == SYSFS_MAGIC);
    sysfs_ = known && where.f_type == SYSFS_MAGIC;
    if (!kernel_ && ::fstat(fd_, &st) == 0) {
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
    return fd_;
}

KeptFile::KeptFile(const SysFs& fs, std::string_view kernelPath, ProcText made)
    : KeptHandle(fs, kernelPath, O_RDONLY), made_(made)
{
}

std::optional<size_t> KeptFile::readAll(int fd, size_t limit, bool& failed)
{
    // A short read ends the text, but for a /proc file made record by record, which may stop at a
    // page's end: that one is read until the kernel gives nothing more.
    const bool shortReadEnds = made_ == ProcText::whole || !onProc();
    if (buffer_.size() < 4096) buffer_.resize(4096);
    size_t total = 0;
    for (;;) {
        if (total == buffer_.size()) buffer_.resize(buffer_.size() * 2);
        const ssize_t n = ::pread(fd, buffer_.data() + total, buffer_.size() - total, off_t(total));
        if (n < 0) {
            if (errno == EINTR) continue;
            failed = true;
            return std::nullopt;
        }
        if (n == 0) break;
        total += size_t(n);
        if (total > limit) return std::nullopt;
        if (shortReadEnds && total < buffer_.size()) break;
    }
    return total;
}

std::optional<std::string_view> KeptFile::read(size_t limit)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool fresh = false;
        const int fd = descriptor(fresh);
        if (fd < 0) return std::nullopt;
        bool failed = false;
        if (auto length = readAll(fd, limit, failed)) {
            size_t n = *length;
            if (n > 0 && buffer_[n - 1] == '\n') --n;
            return std::string_view(buffer_.data(), n);
        }
        if (!failed) return std::nullopt;
        // A kept file whose device went away fails to read; its path may name a new one.
        close();
        if (fresh) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<uint64_t> KeptFile::readUInt()
{
    auto text = read(4096);
    if (!text) return std::nullopt;
    return parseUInt(*text);
}

KeptFolder::KeptFolder(const SysFs& fs, std::string_view kernelPath)
    : KeptHandle(fs, kernelPath, O_RDONLY | O_DIRECTORY)
{
}

std::vector<DirEntry> KeptFolder::entries()
{
    bool fresh = false;
    const int fd = descriptor(fresh);
    if (fd < 0) return {};
    if (!fresh && ::lseek(fd, 0, SEEK_SET) != 0) {
        close();
        return {};
    }
    return readEntries(fd);
}

}  // namespace platform
