#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <functional>

class QDBusServiceWatcher;

namespace ui {

// One icon image as the StatusNotifierItem protocol carries it: ARGB32, big-endian.
struct SniPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;
};
using SniPixmapList = QList<SniPixmap>;
struct SniToolTip {
    QString iconName;
    SniPixmapList pixmaps;
    QString title;
    QString text;
};

SniPixmap sniPixmap(const QImage& image);

// Our tray item on the session bus (org.kde.StatusNotifierItem, with the Ayatana label extension
// that GNOME's and Ubuntu's indicator hosts show as text beside the icon). It registers with the
// StatusNotifierWatcher whenever one is on the bus and reports whether it is hosted.
class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    explicit StatusNotifierItem(QDBusConnection bus, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    void setIcon(const QImage& icon);
    // Shown as the label and as the tooltip; `guide` is the widest text the label can take, so a host
    // can reserve its width.
    void setLabel(const QString& text, const QString& guide = QString());

    // While the panel is open the item names no tooltip and no title. The panel's pointer grab keeps
    // a host from seeing the pointer leave the icon, so a host that showed the tooltip before the
    // click (Xfce's) would keep it on top of the panel; asked again, it finds nothing to show.
    void setPanelShown(bool shown);
    bool panelShown() const { return panelShown_; }

    bool isHosted() const { return hosted_; }
    // Whether the host that shows the item draws its label as text beside the icon; hosts that
    // ignore the label (KDE Plasma, XFCE and others) leave the readout to the strip window.
    bool hostDrawsLabel() const { return hostDrawsLabel_; }
    // Tells a label-drawing host from its process name (/proc/<pid>/comm); replaceable for tests.
    std::function<bool(const QString& processName)> drawsLabels = processDrawsLabels;
    static bool processDrawsLabels(const QString& processName);
    QString serviceName() const { return serviceName_; }

    // Called with the pointer position when the host asks for the item's main action.
    std::function<void(QPoint)> onActivate;

    // Read by the adaptor.
    QString label() const { return label_; }
    QString labelGuide() const { return guide_; }
    SniPixmapList iconPixmaps() const { return icon_; }
    SniToolTip toolTip() const;
    QString title() const;

signals:
    void hostedChanged(bool hosted);
    void hostDrawsLabelChanged(bool draws);

private slots:
    void hostsChanged();

private:
    friend class StatusNotifierItemAdaptor;
    void registerWithWatcher();
    void setHosted(bool hosted);
    // Asks the bus which processes own the watcher and the hosts, and whether one draws labels.
    void identifyHost();
    void setHostDrawsLabel(bool draws);

    QDBusConnection bus_;
    QString serviceName_;
    QDBusServiceWatcher* watcher_ = nullptr;
    class StatusNotifierItemAdaptor* adaptor_ = nullptr;
    QString label_;
    QString guide_;
    SniPixmapList icon_;
    bool hosted_ = false;
    bool hostDrawsLabel_ = false;
    bool panelShown_ = false;
    quint64 identifyRound_ = 0;
    bool exported_ = false;
};

class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(ui::SniPixmapList IconPixmap READ iconPixmap)
    Q_PROPERTY(ui::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QString XAyatanaLabel READ ayatanaLabel)
    Q_PROPERTY(QString XAyatanaLabelGuide READ ayatanaLabelGuide)
public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item);

    QString category() const { return QStringLiteral("SystemServices"); }
    QString id() const { return QStringLiteral("kestrova"); }
    QString title() const { return item_->title(); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconName() const { return QString(); }
    SniPixmapList iconPixmap() const { return item_->iconPixmaps(); }
    SniToolTip toolTip() const { return item_->toolTip(); }
    bool itemIsMenu() const { return false; }
    QString ayatanaLabel() const { return item_->label(); }
    QString ayatanaLabelGuide() const { return item_->labelGuide(); }

public slots:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString& orientation);

signals:
    void NewTitle();
    void NewIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    StatusNotifierItem* item_;
};

}  // namespace ui

Q_DECLARE_METATYPE(ui::SniPixmap)
Q_DECLARE_METATYPE(ui::SniToolTip)

QDBusArgument& operator<<(QDBusArgument& arg, const ui::SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& arg, ui::SniPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& arg, const ui::SniToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& arg, ui::SniToolTip& tip);
