#include "platform/Xdg.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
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

bool writeFileAtomically(const QString& path, const QByteArray& data, mode_t mode)
{
    QFileInfo info(path);
    if (info.isDir()) {
        errno = EISDIR;
        return false;
    }
    QByteArray target = QFile::encodeName(path);
    QByteArray tmpl = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                        QStringLiteral(".XXXXXX"));
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0;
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

}  // namespace platform
