#include "platform/Xdg.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString home(const char* variable, const char* fallback)
{
    QByteArray v = qgetenv(variable);
    if (!v.isEmpty() && v.startsWith('/')) return QString::fromLocal8Bit(v);
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(fallback);
}

}  // namespace

QString dataDir() { return home("XDG_DATA_HOME", ".local/share") + QStringLiteral("/Kestrova"); }
QString cacheDir() { return home("XDG_CACHE_HOME", ".cache") + QStringLiteral("/Kestrova"); }
QString configHome() { return home("XDG_CONFIG_HOME", ".config"); }
QString configDir() { return configHome() + QStringLiteral("/Kestrova"); }

bool ensureDirectory(const QString& path, mode_t mode)
{
    QFileInfo info(path);
    if (info.isDir()) return true;
    if (info.exists()) return false;
    QString parent = info.absolutePath();
    if (parent != path && !QFileInfo(parent).isDir() && !QDir().mkpath(parent)) return false;
    QByteArray p = QFile::encodeName(path);
    if (::mkdir(p.constData(), mode) != 0 && errno != EEXIST) return false;
    return QFileInfo(path).isDir();
}

namespace {

// The folder part of a file's path as the kernel reads it: no cleaning of "..", which a linked folder
// would make wrong.
QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// `name` cut to at most `most` bytes, not inside a UTF-8 sequence.
QByteArray cutName(const QByteArray& name, qsizetype most)
{
    if (name.size() <= most) return name;
    qsizetype n = std::max<qsizetype>(most, 0);
    while (n > 0 && (uchar(name[n]) & 0xC0) == 0x80) --n;
    return name.left(n);
}

// A temporary file in `folder` named after `name` (the pattern removeStaleTemporaries knows), made
// with `mode` less the umask; -1 with errno when it can't be made. The pattern adds 8 bytes to the
// name, so where the folder would find it too long it takes as much of the name as fits, or none.
int makeTemporary(const QByteArray& folder, const QByteArray& name, mode_t mode, QByteArray& made)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static constexpr qsizetype added = 8;  // ".", ".", six letters
    const long most = ::pathconf(folder.constData(), _PC_NAME_MAX);
    QByteArrayList stems{name};
    for (const QByteArray& shorter : {cutName(name, (most > 0 ? most : NAME_MAX) - added), QByteArray()})
        if (shorter != stems.last()) stems.append(shorter);
    for (const QByteArray& stem : stems) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            made = folder + "/." + stem + '.';
            for (int i = 0; i < 6; ++i) made += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
            const int fd = ::open(made.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
            if (fd >= 0 || (errno != EEXIST && errno != ENAMETOOLONG)) return fd;
            if (errno == ENAMETOOLONG) break;
        }
        // A hundred names taken, EEXIST.
        if (errno != ENAMETOOLONG) return -1;
    }
    return -1;
}

// Writes `data` to a new temporary file beside `target`, then renames it onto `target`. The file gets
// `exact` as its mode, or without it the mode the umask (or the folder's default ACL) gives a new file.
bool replaceWith(const QByteArray& target, const QByteArray& data, std::optional<mode_t> exact)
{
    QByteArray tmpl;
    // An exact mode is set on a file that only its owner can open meanwhile.
    const int fd = makeTemporary(folderOf(target), target.mid(target.lastIndexOf('/') + 1), exact ? 0600 : 0666, tmpl);
    if (fd < 0) return false;
    bool ok = !exact || ::fchmod(fd, *exact) == 0;
    const char* p = data.constData();
    qsizetype left = data.size();
    while (ok && left > 0) {
        ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            ok = false;
            break;
        }
        p += n;
        left -= n;
    }
    if (ok) ok = ::fsync(fd) == 0;
    int why = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        why = errno;
        ok = false;
    }
    if (ok && ::rename(tmpl.constData(), target.constData()) == 0) return true;
    if (ok) why = errno;
    ::unlink(tmpl.constData());
    errno = why;
    return false;
}

// The kernel's protected-symlinks rule: in a sticky, world-writable folder such as /tmp, a link is
// followed only when it belongs to the one following it or to the folder's owner, so that another
// user can't point a name there at the follower's own files.
bool mayFollow(const QByteArray& link, const struct stat& linkStat)
{
    if (linkStat.st_uid == ::geteuid()) return true;
    struct stat folder {};
    if (::stat(folderOf(link).constData(), &folder) != 0) return false;
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
    if (folder.st_uid == linkStat.st_uid) return true;
    errno = plantedLinkError;
    return false;
}

// The file a chosen path names: its links followed, as far as the kernel's own limit of 40, to a file
// or to the name a dangling link gives. Empty with errno set past the limit, for an unreadable link or
// for one that may not be followed.
QByteArray linkTarget(QByteArray path)
{
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        if (!mayFollow(path, st)) return {};
        char named[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), named, sizeof named);
        if (n <= 0 || size_t(n) >= sizeof named) {
            if (n >= 0) errno = ENAMETOOLONG;
            return {};
        }
        const QByteArray next(named, n);
        path = next.startsWith('/') ? next : folderOf(path) + '/' + next;
    }
    errno = ELOOP;
    return {};
}

}  // namespace

bool writeFileAtomically(const QString& path, const QByteArray& data, mode_t mode)
{
    if (QFileInfo(path).isDir()) {
        errno = EISDIR;
        return false;
    }
    return replaceWith(QFile::encodeName(path), data, mode);
}

bool writeChosenFileAtomically(const QString& path, const QByteArray& data)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    const QByteArray target = linkTarget(QFile::encodeName(path));
    if (target.isEmpty()) return false;
    std::optional<mode_t> kept;
    struct stat st {};
    if (::lstat(target.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        kept = st.st_mode & 0777;
    } else if (errno != ENOENT) {
        return false;
    }
    return replaceWith(target, data, kept);
}

std::string writeErrorText(int errnum)
{
    if (errnum == plantedLinkError) return "a symbolic link that another user put in a shared folder, not followed";
    return std::strerror(errnum);
}

}  // namespace platform
