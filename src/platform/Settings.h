#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

namespace platform {

// The user's settings: an INI file in the program's config folder, keys exactly as the program names
// them ("alerts.cpuThreshold"). Registered defaults live in memory only and are never written. Used
// on the UI thread.
class Settings : public QObject {
    Q_OBJECT
public:
    explicit Settings(const QString& filePath, QObject* parent = nullptr);
    ~Settings() override;

    // The program's settings file under $XDG_CONFIG_HOME/Kestrova.
    static Settings& shared();

    void registerDefaults(const QVariantMap& defaults);

    // The stored value, else the registered default, else an invalid QVariant.
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;  // stored, not defaulted

    bool boolValue(const QString& key) const;
    // Not-a-number when the value is missing or is not a number.
    double doubleValue(const QString& key) const;
    QString stringValue(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

signals:
    void changed(const QString& key);

private:
    QString path_;
    bool madePrivate_ = false;  // the file exists with mode 0600; QSettings' saves keep that mode
    std::unique_ptr<QSettings> store_;
    QVariantMap defaults_;
};

}  // namespace platform
