#include "iphone/check/IPhoneReportPDF.h"

#include "platform/DateText.h"
#include "platform/Text.h"
#include "platform/Uuid.h"
#include "platform/Xdg.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace iphone::IPhoneReportPDF {

namespace {

platform::TextParagraph paragraph(const QString& text, bool bold, double size, double after)
{
    platform::TextParagraph p;
    p.text = text;
    p.bold = bold;
    p.pointSize = size;
    p.color = Qt::black;
    p.lineSpacing = 3;
    p.spacingAfter = after;
    return p;
}

QString valueText(IPhoneSnapshotField field, const IPhoneCheckSnapshot& snapshot)
{
    return text(field, snapshot).value_or(L("未读取"));
}

QString dateLine(const IPhoneCheckSnapshot& snapshot)
{
    return platform::dateText(snapshot.date, platform::DateStyle::dateTime);
}

// Each missing folder of the path is made 0700, not only the last one.
bool makeFolder(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir()) return true;
    if (info.exists() || info.isSymLink()) return false;
    const QString parent = info.absolutePath();
    if (parent != info.absoluteFilePath() && !makeFolder(parent)) return false;
    const QByteArray name = QFile::encodeName(info.absoluteFilePath());
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return false;
    return QFileInfo(path).isDir();
}

}  // namespace

Request Request::single(IPhoneCheckSnapshot snapshot)
{
    return Request{platform::newUuid(), std::move(snapshot), std::nullopt};
}

Request Request::comparison(IPhoneCheckSnapshot earlier, IPhoneCheckSnapshot later)
{
    return Request{platform::newUuid(), std::move(later), std::move(earlier)};
}

QString fileName(const QUuid& id)
{
    return filePrefix + platform::uuidText(id) + QStringLiteral(".pdf");
}

QString defaultFolder()
{
    return platform::cacheDir() + QStringLiteral("/iPhoneCheckPDF");
}

platform::FormattedText attributedText(const Request& request)
{
    static const QString dot = QStringLiteral(" \u00B7 ");
    static const QString rowDot = QStringLiteral("  \u00B7  ");
    static const QString arrow = QStringLiteral("   \u2192   ");
    const IPhoneCheckSnapshot& later = request.later;

    platform::FormattedText t;
    if (!request.earlier) {
        t.append(paragraph(L("霁岩有线验机报告"), true, 24, 14));
        t.append(paragraph(later.modelName + dot + dateLine(later), true, 12, 14));
        for (IPhoneSnapshotField field : allSnapshotFields)
            t.append(paragraph(title(field) + rowDot + valueText(field, later), false, 12, 6));
    } else {
        const IPhoneCheckSnapshot& earlier = *request.earlier;
        t.append(paragraph(L("霁岩有线验机对比"), true, 24, 14));
        t.append(paragraph(L("较早记录") + dot + earlier.modelName + dot + dateLine(earlier), true, 12, 6));
        t.append(paragraph(L("较新记录") + dot + later.modelName + dot + dateLine(later), true, 12, 6));
        if (earlier.modelCode != later.modelCode) t.append(paragraph(L("两份记录来自不同机型。"), false, 11, 6));
        t.append(paragraph(L("请确认两份记录来自同一台设备。未读取的字段不用于判断变化。"), false, 11, 14));
        for (IPhoneSnapshotField field : allSnapshotFields) {
            t.append(paragraph(title(field), true, 12, 2));
            t.append(paragraph(valueText(field, earlier) + arrow + valueText(field, later), false, 12, 9));
        }
    }
    t.append(paragraph(L("结果通过数据线读取。未读取不代表正常。日志仅反映设备保留的记录，无法据此确认故障原因或零件是否原装。"),
                       false, 11, 6));
    t.append(paragraph(L("档案名称和管理机构名称已隐藏。"), false, 11, 6));
    return t;
}

platform::Result<QString, FileError> makeFile(const Request& request, const QString& folder, const platform::Clock& clock)
{
    if (!makeFolder(folder)) return FileError::folder;
    removeOldFiles(folder, clock.now());
    const std::optional<QByteArray> bytes = platform::renderTextPDF(attributedText(request));
    if (!bytes) return FileError::render;
    const QString path = QFileInfo(folder).absoluteFilePath() + QLatin1Char('/') + fileName(request.id);
    if (!platform::writeFileAtomically(path, *bytes, 0600)) return FileError::write;
    return path;
}

void removeOldFiles(const QString& folder, Date now)
{
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    const QByteArray prefix = filePrefix.toUtf8();
    const double cutoff = (now - maximumFileAge).toUnix();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (!name.starts_with(std::string_view(prefix.constData(), size_t(prefix.size())))) continue;
        const size_t dot = name.rfind('.');
        if (dot == std::string_view::npos || name.substr(dot + 1) != "pdf") continue;
        struct stat st;
        // Not following links: a symlink named like a report is not ours to delete, nor is its target.
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode)) continue;
        const double modified = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
        if (modified < cutoff) ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace iphone::IPhoneReportPDF
