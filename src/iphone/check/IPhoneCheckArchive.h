#pragma once

#include "iphone/check/IPhoneCheckSnapshot.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

namespace iphone {

struct IPhoneCheckArchiveRecord {
    QUuid id;
    std::optional<QString> label;
    IPhoneCheckSnapshot snapshot;
    bool operator==(const IPhoneCheckArchiveRecord&) const = default;
};

// The checks the user saved, newest first, kept whole in one small JSON file. A file it could not
// read is never replaced: writing stays blocked until a later load succeeds.
class IPhoneCheckArchive : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maxRecords = 50;
    static constexpr qint64 maxBytes = 1'048'576;

    explicit IPhoneCheckArchive(QString url, QObject* parent = nullptr);

    // The program's one archive, loaded on first use.
    static IPhoneCheckArchive& shared();
    // <data folder>/iPhoneChecks/archive-v1.json
    static QString defaultURL();

    const QList<IPhoneCheckArchiveRecord>& records() const { return records_; }
    const std::optional<QString>& error() const { return error_; }
    bool canWrite() const { return canWrite_; }
    const QString& url() const { return url_; }

    void load();
    bool add(const IPhoneCheckSnapshot& snapshot, const QString& label);
    bool rename(const QUuid& id, const QString& label);
    bool remove(const QUuid& id);  // "delete" is taken in C++
    bool write(const QList<IPhoneCheckArchiveRecord>& list);

    static std::optional<QString> normalizedLabel(const QString& text);
    static void sortNewestFirst(QList<IPhoneCheckArchiveRecord>& list);

    // The file's form; exposed for tests and tools that prepare archives.
    static std::optional<QByteArray> encode(const QList<IPhoneCheckArchiveRecord>& list);
    // No list when the data aren't an archive of ours or break its limits.
    static std::optional<QList<IPhoneCheckArchiveRecord>> decode(const QByteArray& data);

signals:
    void recordsChanged();
    void errorChanged();
    void canWriteChanged();

private:
    void setRecords(QList<IPhoneCheckArchiveRecord> records);
    void setError(std::optional<QString> error);
    void setCanWrite(bool canWrite);

    QString url_;
    QList<IPhoneCheckArchiveRecord> records_;
    std::optional<QString> error_;
    bool canWrite_ = false;
};

}  // namespace iphone
