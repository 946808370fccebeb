#include "ui/linux/StatusNotifierItem.h"

#include "platform/Text.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QDBusServiceWatcher>
#include <QtEndian>
#include <memory>

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");

}  // namespace

QDBusArgument& operator<<(QDBusArgument& arg, const ui::SniPixmap& pixmap)
{
    arg.beginStructure();
    arg << pixmap.width << pixmap.height << pixmap.bytes;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, ui::SniPixmap& pixmap)
{
    arg.beginStructure();
    arg >> pixmap.width >> pixmap.height >> pixmap.bytes;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const ui::SniToolTip& tip)
{
    arg.beginStructure();
    arg << tip.iconName << tip.pixmaps << tip.title << tip.text;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, ui::SniToolTip& tip)
{
    arg.beginStructure();
    arg >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    arg.endStructure();
    return arg;
}

namespace ui {

SniPixmap sniPixmap(const QImage& source)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    SniPixmap out{image.width(), image.height(), QByteArray()};
    out.bytes.resize(qsizetype(image.width()) * image.height() * 4);
    auto* dst = reinterpret_cast<quint32*>(out.bytes.data());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) *dst++ = qToBigEndian(line[x]);
    }
    return out;
}

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus))
{
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<SniPixmapList>();
    qDBusRegisterMetaType<SniToolTip>();
    if (!bus_.isConnected()) return;

    serviceName_ = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
    adaptor_ = new StatusNotifierItemAdaptor(this);
    exported_ = bus_.registerObject(kItemPath, this) && bus_.registerService(serviceName_);

    watcher_ = new QDBusServiceWatcher(kWatcherService, bus_,
                                       QDBusServiceWatcher::WatchForRegistration |
                                           QDBusServiceWatcher::WatchForUnregistration,
                                       this);
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] { registerWithWatcher(); });
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] { setHosted(false); });
    // Hosts come and go under a watcher that stays; each change may bring or take the label's drawer.
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus_.connect(kWatcherService, kWatcherPath, kWatcherService, QString::fromLatin1(signal), this,
                     SLOT(hostsChanged()));
    registerWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem()
{
    if (exported_) {
        bus_.unregisterService(serviceName_);
        bus_.unregisterObject(kItemPath);
    }
}

void StatusNotifierItem::registerWithWatcher()
{
    if (!exported_) return;
    QDBusMessage call = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherService,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << serviceName_;
    // Asynchronous: a missing or stuck watcher must never hold up the UI thread.
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, 5000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        setHosted(!w->isError());
        w->deleteLater();
    });
}

void StatusNotifierItem::setHosted(bool hosted)
{
    if (hosted) identifyHost();
    else setHostDrawsLabel(false);
    if (hosted_ == hosted) return;
    hosted_ = hosted;
    emit hostedChanged(hosted);
}

void StatusNotifierItem::hostsChanged()
{
    if (hosted_) identifyHost();
}

bool StatusNotifierItem::processDrawsLabels(const QString& processName)
{
    // GNOME Shell's AppIndicator extension and the Ayatana/Ubuntu indicator service draw the label;
    // the kernel keeps 15 characters of a process name.
    static const char* const drawers[] = {"gnome-shell", "indicator-application-service",
                                          "ayatana-indicator-application-service"};
    for (const char* name : drawers)
        if (processName == QString::fromLatin1(name).left(15)) return true;
    return false;
}

void StatusNotifierItem::identifyHost()
{
    const quint64 round = ++identifyRound_;
    const QString daemon = QStringLiteral("org.freedesktop.DBus");
    const QString daemonPath = QStringLiteral("/org/freedesktop/DBus");
    auto* list = new QDBusPendingCallWatcher(
        bus_.asyncCall(QDBusMessage::createMethodCall(daemon, daemonPath, daemon, QStringLiteral("ListNames")), 5000),
        this);
    connect(list, &QDBusPendingCallWatcher::finished, this, [this, round, daemon, daemonPath](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (round != identifyRound_) return;
        QDBusPendingReply<QStringList> names = *w;
        QStringList owners{kWatcherService};
        if (!names.isError())
            for (const QString& name : names.value())
                if (name.startsWith(QLatin1String("org.kde.StatusNotifierHost"))) owners << name;
        auto left = std::make_shared<int>(int(owners.size()));
        auto draws = std::make_shared<bool>(false);
        for (const QString& owner : owners) {
            QDBusMessage ask = QDBusMessage::createMethodCall(daemon, daemonPath, daemon,
                                                              QStringLiteral("GetConnectionUnixProcessID"));
            ask << owner;
            auto* pid = new QDBusPendingCallWatcher(bus_.asyncCall(ask, 5000), this);
            connect(pid, &QDBusPendingCallWatcher::finished, this, [this, round, left, draws](QDBusPendingCallWatcher* p) {
                p->deleteLater();
                if (round != identifyRound_) return;
                QDBusPendingReply<uint> reply = *p;
                if (!reply.isError()) {
                    QFile comm(QStringLiteral("/proc/%1/comm").arg(reply.value()));
                    if (comm.open(QIODevice::ReadOnly) && drawsLabels &&
                        drawsLabels(QString::fromUtf8(comm.read(64)).trimmed()))
                        *draws = true;
                }
                if (--*left == 0) setHostDrawsLabel(*draws);
            });
        }
    });
}

void StatusNotifierItem::setHostDrawsLabel(bool draws)
{
    if (hostDrawsLabel_ == draws) return;
    hostDrawsLabel_ = draws;
    emit hostDrawsLabelChanged(draws);
}

void StatusNotifierItem::setIcon(const QImage& icon)
{
    icon_ = {sniPixmap(icon)};
    if (adaptor_) emit adaptor_->NewIcon();
}

void StatusNotifierItem::setLabel(const QString& text, const QString& guide)
{
    if (label_ == text && guide_ == guide) return;
    label_ = text;
    guide_ = guide;
    if (adaptor_) {
        emit adaptor_->XAyatanaNewLabel(label_, guide_);
        emit adaptor_->NewToolTip();
    }
}

void StatusNotifierItem::setPanelShown(bool shown)
{
    if (panelShown_ == shown) return;
    panelShown_ = shown;
    if (adaptor_) {
        emit adaptor_->NewTitle();
        emit adaptor_->NewToolTip();
    }
}

SniToolTip StatusNotifierItem::toolTip() const
{
    if (panelShown_) return SniToolTip{};
    return SniToolTip{QString(), SniPixmapList(), L("霁岩"), label_};
}

QString StatusNotifierItem::title() const { return panelShown_ ? QString() : L("霁岩"); }

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem* item)
    : QDBusAbstractAdaptor(item), item_(item)
{
}

void StatusNotifierItemAdaptor::Activate(int x, int y)
{
    // Hosts that don't know the pointer send 0,0.
    QPoint at = (x == 0 && y == 0) ? QCursor::pos() : QPoint(x, y);
    if (item_->onActivate) item_->onActivate(at);
}

void StatusNotifierItemAdaptor::SecondaryActivate(int x, int y) { Activate(x, y); }
void StatusNotifierItemAdaptor::ContextMenu(int x, int y) { Activate(x, y); }
void StatusNotifierItemAdaptor::Scroll(int, const QString&) {}

}  // namespace ui
