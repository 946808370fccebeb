/*
 * Publishes the application's tray item over D-Bus in the StatusNotifierItem form: the object sits
 * at a fixed path under a per-process service name, and an adaptor answers the host's calls and
 * emits the change signals. The item registers with the watcher service at start and again
 * whenever that service appears. It counts as hosted only after a registration call returns
 * without error, and the watcher disappearing clears that state. The streaming operators let Qt
 * D-Bus marshal the pixmap and tooltip structures, and the constructor registers their meta types
 * before anything is sent.
 */
#include "ui/StatusNotifierItem.h"

#include "platform/Text.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QtEndian>

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");

}  // namespace

// Fields go out as width, height, bytes; the reading operator must use the same order.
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

// Each ARGB32 pixel is written as a big-endian 32-bit word, so the bytes come out as alpha, red,
// green, blue on any host byte order; a 22×22 icon gives 1936 bytes.
SniPixmap sniPixmap(const QImage& source)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    SniPixmap out{image.width(), image.height(), QByteArray()};
    // Widening to qsizetype before multiplying keeps large images from overflowing int.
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
    // On a disconnected bus, no adaptor, export or watcher is created; later setters only store
    // their values.
    if (!bus_.isConnected()) return;

    serviceName_ = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
    adaptor_ = new StatusNotifierItemAdaptor(this);
    // The && stops after a failed object registration, so the service name is claimed only for an
    // exported object.
    exported_ = bus_.registerObject(kItemPath, this) && bus_.registerService(serviceName_);

    // Watching both ways lets the item register again when a watcher restarts and drop hosted when
    // it leaves.
    watcher_ = new QDBusServiceWatcher(kWatcherService, bus_,
                                       QDBusServiceWatcher::WatchForRegistration |
                                           QDBusServiceWatcher::WatchForUnregistration,
                                       this);
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] { registerWithWatcher(); });
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] { setHosted(false); });
    // Covers a watcher that is already running, which no registration signal would report.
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
    // The call passes the item's own service name to the watcher.
    call << serviceName_;
    // Asynchronous: a missing or stuck watcher must never hold up the UI thread.
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, 5000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        // The pending watcher emits finished itself, so it is freed with deleteLater rather than
        // deleted here.
        setHosted(!w->isError());
        w->deleteLater();
    });
}

void StatusNotifierItem::setHosted(bool hosted)
{
    // hostedChanged is emitted only on a real change.
    if (hosted_ == hosted) return;
    hosted_ = hosted;
    emit hostedChanged(hosted);
}

void StatusNotifierItem::setIcon(const QImage& icon)
{
    // The icon list is replaced by a single pixmap, and hosts are told to fetch it again even if
    // the image is the same.
    icon_ = {sniPixmap(icon)};
    if (adaptor_) emit adaptor_->NewIcon();
}

void StatusNotifierItem::setLabel(const QString& text)
{
    // The label also forms the tooltip text, so a new label signals both a new label and a new
    // tooltip.
    if (label_ == text) return;
    label_ = text;
    if (adaptor_) {
        emit adaptor_->XAyatanaNewLabel(label_, QString());
        emit adaptor_->NewToolTip();
    }
}

SniToolTip StatusNotifierItem::toolTip() const
{
    // A tooltip with no icon and a fixed title, whose text is the current label.
    return SniToolTip{QString(), SniPixmapList(), L("霁岩"), label_};
}

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem* item)
    : QDBusAbstractAdaptor(item), item_(item)
{
}

QString StatusNotifierItemAdaptor::title() const { return L("霁岩"); }

void StatusNotifierItemAdaptor::Activate(int x, int y)
{
    // Hosts that don't know the pointer send 0,0.
    QPoint at = (x == 0 && y == 0) ? QCursor::pos() : QPoint(x, y);
    if (item_->onActivate) item_->onActivate(at);
}

// Secondary and context-menu clicks act the same as a primary activation.
void StatusNotifierItemAdaptor::SecondaryActivate(int x, int y) { Activate(x, y); }
void StatusNotifierItemAdaptor::ContextMenu(int x, int y) { Activate(x, y); }
// Scrolling over the item is ignored.
void StatusNotifierItemAdaptor::Scroll(int, const QString&) {}

}  // namespace ui
