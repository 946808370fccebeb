/*
 * Reads a user-picked Health export into headphone samples. parseHealthExport opens the path
 * through PickedFile and gives the descriptor to ExportFile. parseOpened then sniffs the first
 * bytes and streams the content into one ListeningXML reader, either through ListeningZIP or in
 * plain chunks. ExportFile keeps its own offset and reads with pread, so the lseek in size() never
 * moves where reads happen. An import error, a cancellation or a FileError comes back as an
 * ImportFailure with no samples.
 */
#include "listening/HealthExport.h"

#include "listening/Cancellation.h"
#include "listening/ListeningZIP.h"
#include "platform/PickedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace listening {

ExportFile::~ExportFile()
{
    ::close(fd_);  // an error while closing changes nothing for a read-only file
}

uint64_t ExportFile::size() const
{
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0)
        throw FileError{errno};
    return static_cast<uint64_t>(end);
}

// Reads over 4 KiB go straight to the file. Smaller ones are served from a 64 KiB window, refilled
// at the current offset whenever it does not hold the whole request. Example: at offset 100 a
// 30-byte read fills the window over 100..65635, and a following 30-byte read at 130 is copied
// from window position 30.
size_t ExportFile::read(char* buffer, size_t length)
{
    constexpr size_t small = 4096, windowSize = 65536;
    if (length > small)
        return readDirect(buffer, length);
    if (offset_ < windowStart_ || offset_ + length > windowStart_ + window_.size()) {
        const uint64_t at = offset_;
        window_.resize(windowSize);
        const size_t got = readDirect(window_.data(), windowSize);
        window_.resize(got);
        windowStart_ = at;
        // readDirect moved the offset past the window; putting it back makes the copy below start
        // at the requested byte.
        offset_ = at;
    }
    const size_t from = static_cast<size_t>(offset_ - windowStart_);
    const size_t n = std::min(length, window_.size() - from);
    std::memcpy(buffer, window_.data() + from, n);
    offset_ += n;
    return n;
}

size_t ExportFile::readDirect(char* buffer, size_t length)
{
    size_t done = 0;
    while (done < length) {
        // A signal interruption retries, and a zero result is the end of the file, so the count
        // comes back short only there.
        const ssize_t n = ::pread(fd_, buffer + done, length - done, static_cast<off_t>(offset_));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileError{errno};
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
        offset_ += static_cast<uint64_t>(n);
    }
    return done;
}

namespace {

std::vector<ListeningSample> parseOpened(ExportFile& file, const ImportLimits& limits, std::stop_token stop)
{
    const uint64_t size = file.size();
    char magic[4] = {};
    file.seek(0);
    const size_t got = file.read(magic, sizeof magic);
    // The magic read moved the offset; going back to 0 lets either parser start at the first byte.
    file.seek(0);

    ListeningXML reader(limits.xml, stop);
    if (got >= 2 && magic[0] == 'P' && magic[1] == 'K') {
        ListeningZIP::parse(file, size, reader, stop, limits.zip);
    } else {
        // Only the plain XML path is checked against the byte limit here; the archive path takes
        // limits.zip instead.
        if (size > limits.xml.maxBytes)
            throw ListeningImportError::tooLarge;
        std::vector<char> chunk(limits.readChunk);
        for (;;) {
            const size_t n = file.read(chunk.data(), chunk.size());
            if (n == 0)
                break;
            reader.feed(chunk.data(), n);
        }
    }
    return reader.finish();
}

}  // namespace

ImportResult parseHealthExport(const QString& path, std::stop_token stop, const ImportLimits& limits)
{
    ImportResult result;
    try {
        if (path.isEmpty())
            throw ListeningImportError::invalid;
        // Only a regular file, never through a symbolic link, and the one that was looked at.
        platform::PickedFile picked = platform::PickedFile::open(path);
        if (!picked.isOpen()) {
            // A system error met before the file could be examined keeps its error number. Any
            // other refusal, such as a link or a file that is not regular, is reported as an
            // invalid file.
            if (picked.failure() == platform::PickedFile::Failure::system && !picked.examined())
                throw FileError{picked.error()};
            throw ListeningImportError::invalid;
        }
        ExportFile file(picked.release());
        result.samples = parseOpened(file, limits, stop);
    } catch (ListeningImportError error) {
        result.failure = ImportFailure{ImportFailure::Kind::import, error, 0};
    } catch (const Cancelled&) {
        result.failure = ImportFailure{ImportFailure::Kind::cancelled, ListeningImportError::invalid, 0};
    } catch (const FileError& e) {
        result.failure = ImportFailure{ImportFailure::Kind::file, ListeningImportError::invalid, e.err};
    }
    // A failure never comes with partial samples.
    if (result.failure)
        result.samples.clear();
    return result;
}

}  // namespace listening
