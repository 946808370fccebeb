#include "iphone/check/IPhoneCheckArchive.h"

#include "platform/Graphemes.h"
#include "platform/StoredFile.h"
#include "platform/Text.h"
#include "platform/Uuid.h"
#include "platform/Xdg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace iphone {

namespace {

QString unreadableMessage() { return L("记录暂时无法读取，原文件已保留。请重试。"); }
QString fullMessage() { return L("档案已满，请先删除不再需要的记录。"); }
QString saveFailedMessage() { return L("保存失败，现有记录未更改。请重试。"); }

// Every missing folder on the way is made owner-only; an existing one is used as it is.
bool makePrivateFolder(const QString& folder)
{
    QStringList missing;
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!QFileInfo(path).exists()) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path) break;
        path = parent;
    }
    for (const QString& p : missing) {
        if (::mkdir(QFile::encodeName(p).constData(), 0700) != 0 && errno != EEXIST) return false;
    }
    return QFileInfo(folder).isDir();
}

}  // namespace

IPhoneCheckArchive::IPhoneCheckArchive(QString url, QObject* parent) : QObject(parent), url_(std::move(url)) {}

QString IPhoneCheckArchive::defaultURL()
{
    return platform::dataDir() + QStringLiteral("/iPhoneChecks/archive-v1.json");
}

IPhoneCheckArchive& IPhoneCheckArchive::shared()
{
    static IPhoneCheckArchive* archive = [] {
        auto* a = new IPhoneCheckArchive(defaultURL());
        a->load();
        return a;
    }();
    return *archive;
}

std::optional<QByteArray> IPhoneCheckArchive::encode(const QList<IPhoneCheckArchiveRecord>& list)
{
    QJsonArray array;
    for (const IPhoneCheckArchiveRecord& record : list) {
        auto snapshot = record.snapshot.toJson();
        if (!snapshot) return std::nullopt;
        QJsonObject o;
        o.insert(QStringLiteral("id"), platform::uuidText(record.id));
        if (record.label) o.insert(QStringLiteral("label"), *record.label);
        o.insert(QStringLiteral("snapshot"), *snapshot);
        array.append(o);
    }
    QByteArray data = QJsonDocument(array).toJson(QJsonDocument::Compact);
    if (data.size() > maxBytes) return std::nullopt;
    return data;
}

std::optional<QList<IPhoneCheckArchiveRecord>> IPhoneCheckArchive::decode(const QByteArray& data)
{
    if (data.size() > maxBytes) return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    const QJsonArray array = doc.array();
    if (array.size() > maxRecords) return std::nullopt;
    QList<IPhoneCheckArchiveRecord> list;
    QSet<QUuid> seen;
    for (const QJsonValue& value : array) {
        if (!value.isObject()) return std::nullopt;
        const QJsonObject o = value.toObject();
        const QJsonValue idValue = o.value(QStringLiteral("id"));
        if (!idValue.isString()) return std::nullopt;
        auto id = platform::uuidFromText(idValue.toString());
        if (!id || seen.contains(*id)) return std::nullopt;
        seen.insert(*id);
        IPhoneCheckArchiveRecord record;
        record.id = *id;
        const QJsonValue label = o.value(QStringLiteral("label"));
        if (label.isString()) record.label = platform::boundedLine(label.toString(), IPhoneCheckSnapshot::longestStoredText);
        else if (!label.isUndefined() && !label.isNull()) return std::nullopt;
        const QJsonValue snapshot = o.value(QStringLiteral("snapshot"));
        if (!snapshot.isObject()) return std::nullopt;
        auto s = IPhoneCheckSnapshot::fromJson(snapshot.toObject());
        if (!s) return std::nullopt;
        record.snapshot = std::move(*s);
        list.append(std::move(record));
    }
    return list;
}

void IPhoneCheckArchive::load()
{
    QByteArray data;
    switch (platform::readStoredFile(url_, maxBytes, data)) {
    case platform::StoredRead::missing:
        platform::removeStaleTemporaries(url_);
        setRecords({});
        setCanWrite(true);
        setError(std::nullopt);
        return;
    case platform::StoredRead::unreadable:
        break;
    case platform::StoredRead::read:
        if (auto list = decode(data)) {
            platform::removeStaleTemporaries(url_);
            sortNewestFirst(*list);
            setRecords(std::move(*list));
            setCanWrite(true);
            setError(std::nullopt);
            return;
        }
        break;
    }
    // The file stays exactly where and as it is; nothing is written until a load succeeds.
    setCanWrite(false);
    setError(unreadableMessage());
}

bool IPhoneCheckArchive::add(const IPhoneCheckSnapshot& snapshot, const QString& label)
{
    if (records_.size() >= maxRecords) {
        setError(fullMessage());
        return false;
    }
    QList<IPhoneCheckArchiveRecord> list = records_;
    list.prepend(IPhoneCheckArchiveRecord{platform::newUuid(), normalizedLabel(label), snapshot});
    sortNewestFirst(list);
    return write(list);
}

bool IPhoneCheckArchive::rename(const QUuid& id, const QString& label)
{
    auto it = std::find_if(records_.cbegin(), records_.cend(),
                           [&id](const IPhoneCheckArchiveRecord& r) { return r.id == id; });
    if (it == records_.cend()) return false;
    QList<IPhoneCheckArchiveRecord> list = records_;
    list[it - records_.cbegin()].label = normalizedLabel(label);
    return write(list);
}

bool IPhoneCheckArchive::remove(const QUuid& id)
{
    QList<IPhoneCheckArchiveRecord> list;
    for (const IPhoneCheckArchiveRecord& r : records_)
        if (r.id != id) list.append(r);
    return write(list);
}

bool IPhoneCheckArchive::write(const QList<IPhoneCheckArchiveRecord>& list)
{
    if (!canWrite_) return false;
    auto data = encode(list);
    if (!data || !makePrivateFolder(QFileInfo(url_).absolutePath()) ||
        !platform::writeFileAtomically(url_, *data, 0600)) {
        setError(saveFailedMessage());
        return false;
    }
    setRecords(list);
    setError(std::nullopt);
    return true;
}

std::optional<QString> IPhoneCheckArchive::normalizedLabel(const QString& text)
{
    QStringList words;
    QString word;
    for (QChar c : text) {
        if (c.isSpace()) {
            if (!word.isEmpty()) words.append(std::exchange(word, QString()));
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty()) words.append(word);
    if (words.isEmpty()) return std::nullopt;
    return platform::graphemePrefix(words.join(u' '), 60);
}

void IPhoneCheckArchive::sortNewestFirst(QList<IPhoneCheckArchiveRecord>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const IPhoneCheckArchiveRecord& a, const IPhoneCheckArchiveRecord& b) {
        return a.snapshot.date > b.snapshot.date;
    });
}

void IPhoneCheckArchive::setRecords(QList<IPhoneCheckArchiveRecord> records)
{
    if (records_ == records) return;
    records_ = std::move(records);
    emit recordsChanged();
}

void IPhoneCheckArchive::setError(std::optional<QString> error)
{
    if (error_ == error) return;
    error_ = std::move(error);
    emit errorChanged();
}

void IPhoneCheckArchive::setCanWrite(bool canWrite)
{
    if (canWrite_ == canWrite) return;
    canWrite_ = canWrite;
    emit canWriteChanged();
}

}  // namespace iphone
