/*
 * Holds helpers for the program's stored files, and they share no state. readStoredFile opens with
 * O_NOFOLLOW and O_NONBLOCK, then checks with fstat for a regular file within a size limit.
 * moveAside renames an unusable file to a timestamped sibling and prunes older siblings.
 * removeStaleTemporaries deletes leftover regular temporaries beside a path. appendToStoredFile
 * writes one block, adding a newline first when needed, and truncates back when the write fails.
 */
#include "platform/StoredFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// write may accept fewer bytes than asked, so it loops; a zero return counts as failure rather
// than spinning.
bool writeAll(int fd, const char* p, size_t left)
{
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= size_t(n);
    }
    return true;
}

const QLatin1String kAsideMark(".unreadable-");

}  // namespace

StoredRead readStoredFile(const QString& path, qint64 limit, QByteArray& out)
{
    out.clear();
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    // Only ENOENT counts as missing; any other error, including ELOOP from a symlink, is
    // unreadable.
    if (fd < 0) return errno == ENOENT ? StoredRead::missing : StoredRead::unreadable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit) {
        ::close(fd);
        return StoredRead::unreadable;
    }
    out.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // The limit is checked again while reading because the file can grow after the fstat.
        if (n < 0 || out.size() + n > limit) {
            ::close(fd);
            out.clear();
            return StoredRead::unreadable;
        }
        if (n == 0) break;
        out.append(buffer, n);
    }
    ::close(fd);
    return StoredRead::read;
}

bool moveAside(const QString& path)
{
    const QFileInfo info(path);
    const QByteArray from = QFile::encodeName(path);
    struct stat st {};
    // lstat so a symlink itself is renamed; nothing at the path already counts as success.
    if (::lstat(from.constData(), &st) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) return false;  // a folder is nobody's lost file: it stays, and so does the failure

    // "<name>.unreadable-<yyyyMMdd-HHmmss>[-<n>]": the time, then the n-th move within that second.
    const QString stem = info.fileName() + kAsideMark;
    QDir folder = info.dir();
    struct Copy {
        QString name;
        QString time;
        int n;
    };
    std::vector<Copy> kept;
    for (const QString& name : folder.entryList({stem + QLatin1Char('*')}, QDir::Files | QDir::System | QDir::Hidden)) {
        const QString rest = name.mid(stem.size());
        const QString time = rest.left(15);
        // rest is "yyyyMMdd-HHmmss" (15 characters), then "-" and n; a copy without that suffix
        // counts as n = 1.
        const int n = rest.size() > 16 ? rest.mid(16).toInt() : 1;
        kept.push_back({name, time, n});
    }
    std::sort(kept.begin(), kept.end(),
              [](const Copy& a, const Copy& b) { return a.time != b.time ? a.time < b.time : a.n < b.n; });
    // Leaves room for the new copy. With keptAsideCopies 3 and 4 kept, i runs over 0 and 1, so the
    // two oldest go, and the new copy makes 3.
    for (size_t i = 0; i + keptAsideCopies <= kept.size(); ++i) QFile::remove(folder.filePath(kept[i].name));

    const QString time = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    int n = 0;
    for (const Copy& c : kept)
        if (c.time == time) n = std::max(n, c.n);
    QString target = folder.filePath(stem + time);
    // The first copy in a second has no suffix; if one exists there (n = 1), the next gets "-2".
    if (n > 0) target += QLatin1Char('-') + QString::number(n + 1);
    return ::rename(from.constData(), QFile::encodeName(target).constData()) == 0;
}

void removeStaleTemporaries(const QString& path)
{
    const QFileInfo info(path);
    const QString prefix = QLatin1Char('.') + info.fileName() + QLatin1Char('.');
    QDir folder = info.dir();
    // mkstemp's six characters follow the prefix.
    for (const QString& entry : folder.entryList({prefix + QStringLiteral("??????")},
                                                 QDir::Files | QDir::Hidden | QDir::System)) {
        const QByteArray name = QFile::encodeName(folder.filePath(entry));
        struct stat st {};
        // Only regular files are unlinked; a link or other entry matching the pattern stays.
        if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(name.constData());
    }
}

bool appendToStoredFile(const QString& path, const QByteArray& data)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    QByteArray block = data;
    if (st.st_size > 0) {
        char last = '\n';
        // pread reads the last byte without moving the append offset; if it fails, last stays a
        // newline and nothing is prepended.
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') block.prepend('\n');
    }
    const bool ok = writeAll(fd, block.constData(), size_t(block.size()));
    if (!ok) {
        // A full disk leaves part of the line: cut it off again.
        while (::ftruncate(fd, st.st_size) != 0 && errno == EINTR) {
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace platform
