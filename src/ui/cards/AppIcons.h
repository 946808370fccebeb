#pragma once

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class Executor;
class ResultInbox;

namespace ui::cards {

// What an application's desktop entry says about finding it and its icon.
struct DesktopEntry {
    QString id;       // the file name without ".desktop"
    QString icon;     // a theme name or an absolute path
    QString exec;     // the program's file name from Exec
    QString tryExec;  // the file name from TryExec
    QString wmClass;  // StartupWMClass

    bool operator==(const DesktopEntry&) const = default;
};

// The [Desktop Entry] group of a file; nothing for a file that is no application or has no icon.
std::optional<DesktopEntry> parseDesktopEntry(const QByteArray& text, const QString& id);
// Every application entry of the folders; an id found in an earlier folder hides later ones.
std::vector<DesktopEntry> readDesktopEntries(const QStringList& folders);
// The desktop's application folders: the user's data home first, then the system's data folders.
QStringList applicationFolders();
// The icon name of the entry that stands for an application path: the entry whose id the path names
// (a ".desktop" path or an application id), else one whose Exec, TryExec or StartupWMClass is the
// path's program name.
std::optional<QString> iconNameFor(const std::vector<DesktopEntry>& entries, const QString& appPath);

// Icons of application groups, cached per path for the whole run (UI thread only). The desktop
// entries are read once, off the UI thread; until they arrive, and for a path without an entry, the
// icon is null and the caller draws its generic symbol. `iconsChanged` tells when icons arrived.
class AppIcons final : public QObject {
    Q_OBJECT
public:
    AppIcons(QStringList folders, std::shared_ptr<Executor> executor, QObject* parent = nullptr);
    ~AppIcons() override;

    // The instance of the application, made on first use.
    static AppIcons& shared();

    QIcon icon(const QString& appPath);

signals:
    void iconsChanged();

private:
    void load();

    QStringList folders_;
    std::shared_ptr<Executor> executor_;
    std::shared_ptr<ResultInbox> inbox_;
    bool loading_ = false;
    std::optional<std::vector<DesktopEntry>> entries_;
    QHash<QString, QIcon> cache_;
};

}  // namespace ui::cards
