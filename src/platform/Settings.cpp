#include "platform/Settings.h"

#include "platform/StoredFile.h"
#include "platform/Xdg.h"

#include <QFile>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace platform {

namespace {

// QSettings opens its file with a blocking open(): a FIFO there would hang the start for good (and the
// hung process would hold the single-instance lock). What is not a regular file is moved aside first.
const QString& usableSettingsPath(const QString& filePath)
{
    struct stat st {};
    if (::stat(QFile::encodeName(filePath).constData(), &st) == 0 && !S_ISREG(st.st_mode)) moveAside(filePath);
    return filePath;
}

// The value of `key` as the file spells it. QSettings reads an unquoted comma list as a list and trims
// its pieces, but a hand-edited "menubar.items=disk, cpu" must read as that very text.
QString rawIniValue(const QString& path, const QString& key)
{
    QByteArray content;
    if (readStoredFile(path, 64 * 1024 * 1024, content) != StoredRead::read) return {};
    bool general = true;
    const QByteArray wanted = key.toUtf8();
    for (const QByteArray& raw : content.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            general = line == "[General]";
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (!general || eq < 0 || line.left(eq).trimmed() != wanted) continue;
        return QString::fromUtf8(line.mid(eq + 1).trimmed());
    }
    return {};
}

// The file holds the user's choices only, but it is theirs alone: 0600 from the first write on
// (QSettings' atomic save keeps the mode of the file it replaces).
bool makePrivate(const QString& path)
{
    int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && (st.st_mode & 07777) != 0600) ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

Settings::Settings(const QString& filePath, QObject* parent)
    : QObject(parent),
      path_(filePath),
      store_(std::make_unique<QSettings>(usableSettingsPath(filePath), QSettings::IniFormat))
{
}

Settings::~Settings() = default;

Settings& Settings::shared()
{
    static Settings* settings = [] {
        ensureDirectory(configDir(), 0700);
        return new Settings(configDir() + QStringLiteral("/Kestrova.conf"));
    }();
    return *settings;
}

void Settings::registerDefaults(const QVariantMap& defaults)
{
    for (auto it = defaults.begin(); it != defaults.end(); ++it) defaults_.insert(it.key(), it.value());
}

QVariant Settings::value(const QString& key) const
{
    if (store_->contains(key)) return store_->value(key);
    return defaults_.value(key);
}

bool Settings::contains(const QString& key) const { return store_->contains(key); }

bool Settings::boolValue(const QString& key) const
{
    QVariant v = value(key);
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("yes");
    }
    return v.toBool();
}

double Settings::doubleValue(const QString& key) const
{
    QVariant v = value(key);
    if (!v.isValid()) return std::numeric_limits<double>::quiet_NaN();
    bool ok = false;
    double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    if (!ok) return std::numeric_limits<double>::quiet_NaN();
    return d;
}

QString Settings::stringValue(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QStringList) return rawIniValue(path_, key);
    return v.toString();
}

void Settings::setValue(const QString& key, const QVariant& value)
{
    if (!madePrivate_) madePrivate_ = makePrivate(path_);
    store_->setValue(key, value);
    store_->sync();
    emit changed(key);
}

void Settings::remove(const QString& key)
{
    if (!madePrivate_) madePrivate_ = makePrivate(path_);
    store_->remove(key);
    store_->sync();
    emit changed(key);
}

}  // namespace platform
