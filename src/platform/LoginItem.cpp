#include "platform/LoginItem.h"
#include "platform/SystemError.h"

#include "platform/Text.h"
#include "platform/Xdg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace platform {

namespace {

constexpr qint64 maxDesktopFile = 64 * 1024;

// The keys of the [Desktop Entry] group; nothing when the file can't be read.
std::optional<QHash<QString, QString>> readEntry(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray data = file.read(maxDesktopFile + 1);
    QHash<QString, QString> keys;
    bool inEntry = false;
    for (const QString& raw : QString::fromUtf8(data.left(maxDesktopFile)).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const auto eq = line.indexOf(u'=');
        if (inEntry && eq > 0) keys.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return keys;
}

}  // namespace

std::optional<QString> desktopExecArgument(const QString& path)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return std::nullopt;
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        if (c == u'%') quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    // The key's value is a string: its own escaping doubles every backslash.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return quoted;
}

AutostartLoginItem::AutostartLoginItem(QString folder, QString program, QString fileName)
    : folder_(folder.isEmpty() ? configHome() + QStringLiteral("/autostart") : std::move(folder)),
      program_(program.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(program)),
      fileName_(std::move(fileName))
{
}

QString AutostartLoginItem::filePath() const { return QDir(folder_).filePath(fileName_); }

LoginItemStatus AutostartLoginItem::status() const
{
    const auto keys = readEntry(filePath());
    if (!keys) return LoginItemStatus::notRegistered;
    const bool hidden = keys->value(QStringLiteral("Hidden")) == QLatin1String("true");
    const bool disabled = keys->value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false");
    return hidden || disabled ? LoginItemStatus::notRegistered : LoginItemStatus::enabled;
}

std::optional<QString> AutostartLoginItem::registerItem()
{
    const auto exec = desktopExecArgument(QFileInfo(program_).absoluteFilePath());
    if (!exec) return L("程序路径里有控制字符。");
    if (!QDir().mkpath(folder_)) return L("无法创建文件夹 ") + folder_;
    const QByteArray text = QStringLiteral("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=%1\n"
                                           "Exec=%2\n"
                                           "Terminal=false\n"
                                           "X-GNOME-Autostart-enabled=true\n")
                                .arg(L("霁岩"), *exec)
                                .toUtf8();
    // The entry is the desktop's to read, like any other autostart file.
    if (!writeFileAtomically(filePath(), text, 0644)) return systemErrorText(errno);
    return std::nullopt;
}

std::optional<QString> AutostartLoginItem::unregisterItem()
{
    const QByteArray path = QFile::encodeName(filePath());
    if (::unlink(path.constData()) == 0 || errno == ENOENT) return std::nullopt;
    return systemErrorText(errno);
}

}  // namespace platform
