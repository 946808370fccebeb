#include "platform/Settings.h"

#include "platform/StoredFile.h"
#include "platform/Xdg.h"

#include <QFile>
#include <sys/stat.h>

#include <cmath>
#include <limits>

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

}  // namespace

Settings::Settings(const QString& filePath, QObject* parent)
    : QObject(parent), store_(std::make_unique<QSettings>(usableSettingsPath(filePath), QSettings::IniFormat))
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

QString Settings::stringValue(const QString& key) const { return value(key).toString(); }

void Settings::setValue(const QString& key, const QVariant& value)
{
    store_->setValue(key, value);
    store_->sync();
    emit changed(key);
}

void Settings::remove(const QString& key)
{
    store_->remove(key);
    store_->sync();
    emit changed(key);
}

}  // namespace platform
