/*
 * Opens a user-picked path so that only the regular file first examined is opened. It examines the
 * path with lstat, opens it with O_NOFOLLOW and O_NONBLOCK, then checks with fstat that the
 * descriptor's device and inode match. Failures are recorded in the returned object rather than
 * thrown. Moves hand the descriptor over, and the destructor closes it. readBounded reads a
 * descriptor in chunks up to one byte past a limit, and fileErrorText turns an errno into a
 * sentence for the user.
 */
#include "platform/PickedFile.h"

#include "platform/Text.h"

#include <QFile>

#include <algorithm>
#include <utility>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

PickedFile PickedFile::open(const QString& path)
{
    PickedFile file;
    const QByteArray native = QFile::encodeName(path);
    struct stat examined {};
    // lstat rather than stat, so a symbolic link at the last component shows up as a link and is
    // refused below as notRegular; examined_ stays false when this fails.
    if (::lstat(native.constData(), &examined) != 0) {
        file.failure_ = Failure::system;
        file.error_ = errno;
        return file;
    }
    file.examined_ = true;
    if (!S_ISREG(examined.st_mode)) {
        file.failure_ = Failure::notRegular;
        return file;
    }
    int fd;
    do {
        // O_NONBLOCK keeps a FIFO swapped in after the lstat from blocking the open; an
        // interrupted open is retried.
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // ELOOP: the path became a symbolic link after it was examined.
        file.failure_ = errno == ELOOP ? Failure::notRegular : Failure::system;
        file.error_ = errno == ELOOP ? 0 : errno;
        return file;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        file.failure_ = Failure::system;
        file.error_ = errno;
        ::close(fd);
        return file;
    }
    // Matching device and inode catches a path replaced by another regular file between lstat and
    // open; without it the check above would describe a different file.
    if (!S_ISREG(opened.st_mode) || opened.st_dev != examined.st_dev || opened.st_ino != examined.st_ino) {
        file.failure_ = Failure::notRegular;
        ::close(fd);
        return file;
    }
    file.fd_ = fd;
    file.size_ = opened.st_size;
    return file;
}

// The source's descriptor becomes -1 so its destructor closes nothing.
PickedFile::PickedFile(PickedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), examined_(other.examined_), failure_(other.failure_), error_(other.error_), size_(other.size_)
{
}

PickedFile& PickedFile::operator=(PickedFile&& other) noexcept
{
    if (this != &other) {
        // Closes this object's own descriptor first so it is not leaked when the other one takes
        // its place.
        close();
        fd_ = std::exchange(other.fd_, -1);
        examined_ = other.examined_;
        failure_ = other.failure_;
        error_ = other.error_;
        size_ = other.size_;
    }
    return *this;
}

PickedFile::~PickedFile()
{
    close();
}

int PickedFile::release() { return std::exchange(fd_, -1); }

void PickedFile::close()
{
    if (fd_ >= 0) ::close(fd_);  // an error of the close changes nothing for a reader
    fd_ = -1;
}

BoundedRead readBounded(int fd, int64_t limit, int64_t chunk, int64_t sizeHint)
{
    BoundedRead result;
    // Reading one byte past the limit tells an oversized file apart from one exactly at the limit.
    const int64_t most = limit + 1;
    // One byte past the size hint, so the read that finds the end needs no bigger buffer: growing it
    // then would copy the whole file and briefly hold it twice.
    result.bytes.reserve(qsizetype(std::clamp<int64_t>(sizeHint + 1, 1, most)));
    int64_t held = 0;
    while (held <= limit) {
        int64_t want = std::min(chunk, most - held);
        // Caps each read at the reserved capacity. With limit 100 and sizeHint 40, 41 bytes are
        // reserved; a 40-byte file fills 40, the next read asks for 1 and gets 0, and no
        // reallocation happens.
        if (const int64_t room = result.bytes.capacity() - held; room > 0) want = std::min(want, room);
        result.bytes.resize(qsizetype(held + want));
        ssize_t n;
        do {
            n = ::read(fd, result.bytes.data() + held, size_t(want));
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            result.status = BoundedRead::Status::failed;
            result.error = errno;
            // On failure no partial content is handed back.
            result.bytes.clear();
            return result;
        }
        if (n == 0) break;
        held += n;
    }
    result.bytes.resize(qsizetype(held));
    // held exceeds limit only as limit + 1, so bytes then holds limit + 1.
    if (held > limit) result.status = BoundedRead::Status::tooLarge;
    return result;
}

// Known errno values get a fixed sentence; any other is shown by its number.
QString fileErrorText(int error)
{
    switch (error) {
    case ENOENT:
        return L("文件不存在，可能已被移动或删除。");
    case EACCES:
    case EPERM:
        return L("没有权限读取这个文件。");
    case ENOTDIR:
        return L("文件路径中有一部分不是文件夹。");
    case ENAMETOOLONG:
        return L("文件路径太长。");
    case EMFILE:
    case ENFILE:
        return L("同时打开的文件太多，请稍后重试。");
    case ENOMEM:
        return L("内存不足，无法读取这个文件。");
    case EIO:
        return L("读取文件时发生输入输出错误。");
    case EISDIR:
        return L("这是一个文件夹，不是文件。");
    default:
        return L("读取文件时出错（错误代码 %1）。").arg(error);
    }
}

}  // namespace platform
