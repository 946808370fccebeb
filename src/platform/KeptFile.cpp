#include "platform/KeptFile.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace platform {

KeptFile::KeptFile(const SysFs& fs, std::string_view kernelPath) : path_(fs.path(kernelPath)) {}

KeptFile::KeptFile(KeptFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), kernel_(other.kernel_),
      oneRead_(other.oneRead_), device_(other.device_), inode_(other.inode_), buffer_(std::move(other.buffer_))
{
}

KeptFile& KeptFile::operator=(KeptFile&& other) noexcept
{
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        kernel_ = other.kernel_;
        oneRead_ = other.oneRead_;
        device_ = other.device_;
        inode_ = other.inode_;
        buffer_ = std::move(other.buffer_);
    }
    return *this;
}

KeptFile::~KeptFile() { close(); }

bool KeptFile::open()
{
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) return false;
    struct statfs where;
    const bool known = ::fstatfs(fd_, &where) == 0;
    kernel_ = known && (where.f_type == PROC_SUPER_MAGIC || where.f_type == SYSFS_MAGIC);
    // A sysfs attribute is one show() of at most a page, all of it given by the first read.
    oneRead_ = known && where.f_type == SYSFS_MAGIC;
    struct stat st;
    if (!kernel_ && ::fstat(fd_, &st) == 0) {
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
    return true;
}

void KeptFile::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// An ordinary file may have been removed or replaced since it was opened; the path decides.
bool KeptFile::stillThePath() const
{
    if (kernel_) return true;
    struct stat st;
    return ::stat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

std::optional<size_t> KeptFile::readAll(size_t limit, bool& failed)
{
    if (buffer_.size() < 4096) buffer_.resize(4096);
    size_t total = 0;
    for (;;) {
        if (total == buffer_.size()) buffer_.resize(buffer_.size() * 2);
        const ssize_t n = ::pread(fd_, buffer_.data() + total, buffer_.size() - total, off_t(total));
        if (n < 0) {
            if (errno == EINTR) continue;
            failed = true;
            return std::nullopt;
        }
        if (n == 0) break;
        total += size_t(n);
        if (total > limit) return std::nullopt;
        if (oneRead_ && total < buffer_.size()) break;
    }
    return total;
}

std::optional<std::string_view> KeptFile::read(size_t limit)
{
    if (fd_ >= 0 && !stillThePath()) close();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool fresh = fd_ < 0;
        if (fresh && !open()) return std::nullopt;
        bool failed = false;
        if (auto length = readAll(limit, failed)) {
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

}  // namespace platform
