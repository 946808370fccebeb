#include "ui/cards/AppIcons.h"

#include "monitor/Executors.h"
#include "platform/Contained.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace ui::cards {

namespace {

constexpr qint64 maxEntrySize = 64 * 1024;
constexpr int maxEntries = 8000;

QString programName(const QString& command)
{
    // The first word, unquoted; "env VAR=x program" names the program after the assignments.
    QStringList words = command.simplified().split(u' ', Qt::SkipEmptyParts);
    qsizetype i = 0;
    if (i < words.size() && QFileInfo(words[i]).fileName() == QLatin1String("env")) {
        ++i;
        while (i < words.size() && words[i].contains(u'=')) ++i;
    }
    if (i >= words.size()) return {};
    QString word = words[i];
    if (word.size() >= 2 && word.startsWith(u'"') && word.endsWith(u'"')) word = word.mid(1, word.size() - 2);
    return QFileInfo(word).fileName();
}

}  // namespace

std::optional<DesktopEntry> parseDesktopEntry(const QByteArray& text, const QString& id)
{
    DesktopEntry e;
    e.id = id;
    bool inGroup = false, application = false, hidden = false;
    for (const QByteArray& raw : text.split('\n')) {
        QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup) continue;
        qsizetype eq = line.indexOf('=');
        if (eq <= 0) continue;
        QByteArray key = line.left(eq).trimmed();
        QString value = QString::fromUtf8(line.mid(eq + 1).trimmed());
        if (key == "Type") application = value == QLatin1String("Application");
        else if (key == "Icon") e.icon = value;
        else if (key == "Exec") e.exec = programName(value);
        else if (key == "TryExec") e.tryExec = QFileInfo(value).fileName();
        else if (key == "StartupWMClass") e.wmClass = value;
        else if (key == "Hidden") hidden = value == QLatin1String("true");
    }
    if (!application || hidden || e.icon.isEmpty()) return std::nullopt;
    return e;
}

std::vector<DesktopEntry> readDesktopEntries(const QStringList& folders)
{
    std::vector<DesktopEntry> entries;
    QSet<QString> seen;
    int visited = 0;
    for (const QString& folder : folders) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext() && visited < maxEntries) {
            QString path = it.next();
            ++visited;
            // Entries in subfolders are named with the folder: applications/kde/foo.desktop is kde-foo.
            QString id = QDir(folder).relativeFilePath(path);
            id.chop(int(qstrlen(".desktop")));
            id.replace(u'/', u'-');
            if (seen.contains(id)) continue;
            seen.insert(id);
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || file.size() > maxEntrySize) continue;
            if (auto e = parseDesktopEntry(file.read(maxEntrySize), id)) entries.push_back(std::move(*e));
        }
    }
    return entries;
}

QStringList applicationFolders()
{
    QStringList folders;
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << QDir(data).filePath(QStringLiteral("applications"));
    folders.removeDuplicates();
    return folders;
}

std::optional<QString> iconNameFor(const std::vector<DesktopEntry>& entries, const QString& appPath)
{
    QString name = QFileInfo(appPath).fileName();
    if (name.endsWith(QLatin1String(".desktop"))) name.chop(8);
    else if (name.endsWith(QLatin1String(".app"))) name.chop(4);
    if (name.isEmpty()) return std::nullopt;
    for (const DesktopEntry& e : entries)
        if (e.id == name) return e.icon;
    for (const DesktopEntry& e : entries)
        if (e.id.compare(name, Qt::CaseInsensitive) == 0 || e.id.section(u'.', -1).compare(name, Qt::CaseInsensitive) == 0)
            return e.icon;
    for (const DesktopEntry& e : entries)
        if (e.exec == name || e.tryExec == name || e.wmClass.compare(name, Qt::CaseInsensitive) == 0) return e.icon;
    return std::nullopt;
}

AppIcons::AppIcons(QStringList folders, std::shared_ptr<Executor> executor, QObject* parent)
    : QObject(parent), folders_(std::move(folders)), executor_(std::move(executor)),
      inbox_(std::make_shared<ResultInbox>(this))
{
}

AppIcons::~AppIcons()
{
    inbox_->close();
    if (executor_) executor_->shutdown(QDeadlineTimer(200));
}

AppIcons& AppIcons::shared()
{
    // Owned by the application, so it ends before the application does.
    static AppIcons* icons = new AppIcons(applicationFolders(), std::make_shared<UtilityPool>(), QCoreApplication::instance());
    return *icons;
}

void AppIcons::load()
{
    if (loading_ || entries_ || !executor_) return;
    loading_ = true;
    executor_->post([folders = folders_, inbox = inbox_, self = this] {
        auto entries = platform::resultOrFailure([&] { return readDesktopEntries(folders); },
                                                 [] { return std::vector<DesktopEntry>{}; });
        inbox->post([self, entries = std::move(entries)]() mutable {
            self->entries_ = std::move(entries);
            self->loading_ = false;
            emit self->iconsChanged();
        });
    });
}

QIcon AppIcons::icon(const QString& appPath)
{
    auto cached = cache_.constFind(appPath);
    if (cached != cache_.constEnd()) return *cached;
    if (!entries_) {
        load();
        return {};
    }
    QIcon icon;
    if (auto name = iconNameFor(*entries_, appPath)) {
        if (QDir::isAbsolutePath(*name)) {
            if (QFileInfo(*name).isFile()) icon = QIcon(*name);
        } else {
            icon = QIcon::fromTheme(*name);
        }
    }
    cache_.insert(appPath, icon);
    return icon;
}

}  // namespace ui::cards
