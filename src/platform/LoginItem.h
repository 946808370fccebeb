#pragma once

#include <QString>
#include <optional>

namespace platform {

// Whether the program starts when the user logs in. `requiresApproval` never happens with XDG
// autostart; it stays so that a fake can show that path.
enum class LoginItemStatus { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual LoginItemStatus status() const = 0;
    // Each returns the failure's description, or nothing on success.
    virtual std::optional<QString> registerItem() = 0;
    virtual std::optional<QString> unregisterItem() = 0;
    // Opens the desktop's own list of programs started at login, when there is one.
    virtual void openLoginItemsSettings() {}
};

// The program's .desktop file in the XDG autostart folder.
class AutostartLoginItem : public LoginItem {
public:
    // `folder` defaults to $XDG_CONFIG_HOME/autostart, `program` to this program's own path.
    explicit AutostartLoginItem(QString folder = QString(), QString program = QString(),
                                QString fileName = QStringLiteral("kestrova.desktop"));

    QString filePath() const;

    LoginItemStatus status() const override;
    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;

private:
    QString folder_;
    QString program_;
    QString fileName_;
};

// A path as one quoted argument of a desktop file's Exec key, escaped for the key's value as well.
// Nothing for a path that holds control characters, which the key can't carry.
std::optional<QString> desktopExecArgument(const QString& path);

}  // namespace platform
