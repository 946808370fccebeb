#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace platform {

// A file the user picked, opened for reading without following a symbolic link at its last component
// and without ever blocking on a FIFO or device: only a regular file is opened, and the file opened is
// checked to be the one that was examined.
class PickedFile {
public:
    enum class Failure {
        none,
        notRegular,  // a folder, a link, a device, a FIFO, or swapped for one while being opened
        system,      // the call failed with errno `error()`
    };

    static PickedFile open(const QString& path);

    PickedFile(PickedFile&& other) noexcept;
    PickedFile& operator=(PickedFile&& other) noexcept;
    PickedFile(const PickedFile&) = delete;
    PickedFile& operator=(const PickedFile&) = delete;
    ~PickedFile();

    bool isOpen() const { return fd_ >= 0; }
    Failure failure() const { return failure_; }
    int error() const { return error_; }
    int descriptor() const { return fd_; }
    // Whether the path itself could be looked at: false when the failure came from examining it (a
    // missing file, a folder on the way that can't be searched), true when opening it failed.
    bool examined() const { return examined_; }
    // Hands the open descriptor over to the caller, who closes it from then on.
    int release();
    // The size the file had when it was opened.
    int64_t size() const { return size_; }

private:
    PickedFile() = default;
    void close();

    int fd_ = -1;
    bool examined_ = false;
    Failure failure_ = Failure::none;
    int error_ = 0;
    int64_t size_ = 0;
};

// The whole content of an open file, read in chunks of at most `chunk` bytes and never more than
// `limit` + 1 bytes in all, so an oversized file is noticed without reading it whole.
struct BoundedRead {
    enum class Status { ok, tooLarge, failed };
    Status status = Status::ok;
    int error = 0;     // errno when failed
    QByteArray bytes;  // limit + 1 bytes when too large
};
BoundedRead readBounded(int fd, int64_t limit, int64_t chunk, int64_t sizeHint = 0);

// The user-facing sentence for a failed file call.
QString fileErrorText(int error);

}  // namespace platform
