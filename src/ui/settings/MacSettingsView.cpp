/*
 * Builds the settings page as a centred, scrolling column of sections, each a header, a rounded
 * plate of rows and a footer, and binds its switches and pickers to the user's settings. Switches
 * and threshold pickers write their key when clicked. The view listens to the settings' changed
 * signal, and syncFromSettings pushes values back into the widgets, either for one key or, when
 * the key is empty, for all keys. Launch at login goes through the login-item service, with the
 * result held in login_ and shown by showLoginItem. Notification permission is asked each time the
 * page is shown, and the answer arrives asynchronously.
 */
#include "ui/settings/MacSettingsView.h"

#include "monitor/MacAlerts.h"
#include "platform/LoginItem.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/kit/MetricCard.h"
#include "ui/kit/Navigator.h"
#include "ui/kit/PrivacyPolicyLink.h"
#include "ui/kit/TextLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace ui {

namespace {

// Key of the master alert switch; syncFromSettings also uses it to enable or disable the whole
// plate of alert kinds.
const QString alertsEnabled = QStringLiteral("alerts.enabled");

// A section's rows on the grouped form's rounded plate.
class FormPlate : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the plate with a rounded rectangle of radius 10 in the card colour; antialiasing
    // smooths the corners.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(path, colors::cardBackground);
    }
};

// Created without a parent; the layout it is added to reparents it.
TextLabel* note(const QString& text, TextStyle style, const QColor& tint)
{
    auto* label = new TextLabel(text, style);
    label->setColor(tint);
    label->setWordWrap(true);
    return label;
}

// A flat, borderless, left-aligned button whose text is drawn in the palette blue.
QPushButton* linkButton(const QString& text)
{
    auto* button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 2px 0; text-align: left; }")
                              .arg(color(Palette::blue).name()));
    return button;
}

// Where links lead when the page is shown without a way to open them.
Navigator& nowhere()
{
    // A navigator whose openUrl does nothing; a single function-local static serves every caller
    // for the rest of the program.
    struct Nowhere : Navigator {
        void openUrl(const QUrl&) override {}
    };
    static Nowhere navigator;
    return navigator;
}

}  // namespace

MacSettingsView::MacSettingsView(platform::Settings& settings, SettingsServices services, QWidget* parent)
    : QWidget(parent), settings_(settings), services_(std::move(services))
{
    setObjectName(QStringLiteral("settings"));
    // Defaults are registered before syncFromSettings first reads these keys.
    MacAlerts::registerDefaults(settings_);
    settings_.registerDefaults({{QString::fromLatin1(kMenuBarItemsKey), QString::fromLatin1(kMenuBarItemsDefault)},
                                {QString::fromLatin1(kMenuBarShowIconsKey), true}});
    setWindowTitle(L("设置"));
    // No maximum: a window manager refuses to maximise a window whose size it may not change.
    setMinimumSize(460, 520);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colors::windowBackground);
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll_ = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The form keeps its width in a wider window, in the middle.
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* content = new QWidget;
    // The content is capped at the same 460 pixels as the window's minimum width; the centred
    // alignment above places it in wider windows.
    content->setMaximumWidth(460);
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(20, 16, 20, 20);
    page->setSpacing(18);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    // 通用
    QVBoxLayout* general = addSection(page, L("通用"), L("打开后，每次开机霁岩都会自动出现在菜单栏，随时能看状态、收到提醒。"));
    // The privacy link appears only when there is both a navigator to open it and a site origin to
    // point at.
    if (services_.navigator && !services_.build.makerSiteOrigin.isEmpty())
        general->addWidget(new PrivacyPolicyLink(*services_.navigator, services_.build.makerSiteOrigin));
    launchSwitch_ = new QCheckBox(L("开机时自动启动霁岩"));
    launchSwitch_->setObjectName(QStringLiteral("launchAtLogin"));
    launchSwitch_->setFont(textFont(TextStyle::body));
    // Connected to clicked rather than toggled, so only user clicks reach the login-item service;
    // the setChecked calls in showLoginItem do not re-enter it.
    connect(launchSwitch_, &QCheckBox::clicked, this, [this](bool on) { setLaunchAtLogin(on); });
    general->addWidget(launchSwitch_);
    // Shown only while the login item awaits approval, next to a button that opens the system's
    // login-items settings.
    approvalRow_ = new QWidget;
    approvalRow_->setObjectName(QStringLiteral("approvalRow"));
    auto* approval = new QHBoxLayout(approvalRow_);
    approval->setContentsMargins(0, 0, 0, 0);
    approval->addWidget(note(L("需要在系统设置里允许霁岩开机启动。"), TextStyle::callout, color(Palette::yellow)), 1);
    auto* openLoginItems = new QPushButton(L("打开登录项设置"));
    connect(openLoginItems, &QPushButton::clicked, this, [this] {
        if (services_.loginItem) services_.loginItem->openLoginItemsSettings();
    });
    approval->addWidget(openLoginItems);
    general->addWidget(approvalRow_);
    // Stays empty and hidden until a register or unregister call fails.
    errorLabel_ = note(QString(), TextStyle::callout, colors::systemRed);
    errorLabel_->setObjectName(QStringLiteral("loginItemError"));
    general->addWidget(errorLabel_);

    // 官网版更新
    QVBoxLayout* updates = addSection(page, L("官网版更新"));
    // The update view takes a navigator by reference, so it gets the do-nothing one when none was
    // supplied.
    updates->addWidget(new update::DirectUpdateView(false, services_.navigator ? *services_.navigator : nowhere(),
                                                   services_.update));

    // 关于霁岩
    QVBoxLayout* about = addSection(page, L("关于霁岩"));
    // Adds a label and a grey, mouse-selectable value on one line; the object name identifies the
    // row.
    const auto addInfo = [about](const QString& label, const QString& value, const QString& name) {
        auto* row = new QWidget;
        row->setObjectName(name);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new TextLabel(label, TextStyle::body, row));
        layout->addStretch();
        auto* text = new TextLabel(value, TextStyle::body, row);
        text->setColor(colors::secondaryText);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(text);
        about->addWidget(row);
    };
    if (services_.build.version) addInfo(L("当前版本"), *services_.build.version, QStringLiteral("versionRow"));
    if (services_.build.filingNumber) addInfo(L("APP 备案号"), *services_.build.filingNumber, QStringLiteral("filingRow"));
    if (services_.build.filingRegistryUrl) {
        QPushButton* link = linkButton(L("工信部备案查询"));
        link->setObjectName(QStringLiteral("filingLink"));
        // Parsed in strict mode. The link stays disabled unless the URL is valid and its scheme is
        // http or https, and a disabled button emits no clicks.
        const QUrl url(*services_.build.filingRegistryUrl, QUrl::StrictMode);
        link->setEnabled(url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")));
        connect(link, &QPushButton::clicked, this, [this, url] {
            if (services_.navigator) services_.navigator->openUrl(url);
        });
        about->addWidget(link);
    }
    // With no version, filing number or registry link, the plate is empty. The layout's parent is
    // the plate and the plate's parent is the section, so the whole section, header included, is
    // hidden.
    if (about->count() == 0) about->parentWidget()->parentWidget()->hide();

    // 菜单栏
    QVBoxLayout* menuBar = addSection(page, L("菜单栏"), L("选择菜单栏上常驻显示哪些数据。一项都不选时只显示霁岩的图标。"));
    // One checkbox per menu-bar item, in declaration order; the network item uses a combined
    // up-and-down arrow symbol instead of its own.
    for (const MenuBarItem& item : MenuBarItem::allCases) {
        const QString symbol = item.value == MenuBarItem::network ? QStringLiteral("arrow.up.arrow.down") : item.symbol();
        auto* box = new QCheckBox(item.title());
        box->setObjectName(QStringLiteral("menubar.") + item.rawValue());
        box->setFont(textFont(TextStyle::body));
        box->setIcon(symbolIcon(symbol, colors::primaryText));
        // Each click rewrites the stored list through setShown; syncFromSettings re-checks the
        // boxes when that key changes.
        connect(box, &QCheckBox::clicked, this, [this, item](bool on) { setShown(item, on); });
        itemSwitches_[item.value] = box;
        menuBar->addWidget(box);
    }
    addSwitch(menuBar, L("显示图标"), QString::fromLatin1(kMenuBarShowIconsKey));

    // 开启提醒
    QVBoxLayout* alerts =
        addSection(page, QString(), L("条件持续一段时间才提醒，同一类提醒 30 分钟内只发一次（存储不足一天一次），不会刷屏。"));
    // The whole section widget, whose y position showAlertSettings scrolls to.
    alertsSection_ = alerts->parentWidget()->parentWidget();
    addSwitch(alerts, L("开启提醒"), alertsEnabled);
    // Hidden at first and shown only when the permission answer is a definite no.
    notificationWarning_ = new QWidget;
    notificationWarning_->setObjectName(QStringLiteral("notificationWarning"));
    auto* warning = new QHBoxLayout(notificationWarning_);
    warning->setContentsMargins(0, 0, 0, 0);
    warning->addWidget(new SymbolImage(QStringLiteral("exclamationmark.triangle"), textPixelSize(TextStyle::callout),
                                       color(Palette::yellow), notificationWarning_),
                       0, Qt::AlignTop);
    warning->addWidget(note(L("系统通知被关闭了，提醒不会显示。请到「系统设置 → 通知 → 霁岩」里打开。"), TextStyle::callout,
                            color(Palette::yellow)),
                       1);
    alerts->addWidget(notificationWarning_);

    // 提醒什么
    QVBoxLayout* kinds = addSection(page, L("提醒什么"));
    // Only the plate is kept here, not the section, so disabling it greys out the rows while the
    // header stays enabled.
    alertKinds_ = kinds->parentWidget();
    alertKinds_->setObjectName(QStringLiteral("alertKinds"));
    addSwitch(kinds, L("CPU 占用持续偏高（超过 1 分钟）"), QStringLiteral("alerts.cpu"));
    // Each picker names the switch it belongs to; syncFromSettings shows the picker's row only
    // while that switch is on.
    addPicker(kinds, L("CPU 阈值"), QStringLiteral("alerts.cpuThreshold"), {70, 80, 90, 95}, QStringLiteral("%"),
              QStringLiteral("alerts.cpu"));
    addSwitch(kinds, L("内存压力紧张（超过 30 秒）"), QStringLiteral("alerts.memory"));
    addSwitch(kinds, L("存储空间不足"), QStringLiteral("alerts.storage"));
    addPicker(kinds, L("剩余低于"), QStringLiteral("alerts.storageThreshold"), {5, 10, 15, 20}, QStringLiteral("%"),
              QStringLiteral("alerts.storage"));
    addSwitch(kinds, L("系统开始降温降频（发热状态较热或过热）"), QStringLiteral("alerts.thermal"));
    addSwitch(kinds, L("CPU 温度过高（超过 30 秒）"), QStringLiteral("alerts.temperature"));
    addPicker(kinds, L("温度阈值"), QStringLiteral("alerts.temperatureThreshold"), {85, 90, 95, 100}, L("°C"),
              QStringLiteral("alerts.temperature"));
    addSwitch(kinds, L("蓝牙配件电量低于 15%"), QStringLiteral("alerts.accessory"));

    // 测试通知
    QVBoxLayout* test = addSection(page, QString());
    auto* testButton = new QPushButton(L("发送一条测试通知"));
    testButton->setObjectName(QStringLiteral("testNotification"));
    connect(testButton, &QPushButton::clicked, this, [this] {
        if (services_.sendTestNotification) services_.sendTestNotification();
    });
    test->addWidget(testButton, 0, Qt::AlignLeft);
    page->addStretch();
    // The page's buttons, its update section's included, read in the page's one text style.
    for (QPushButton* button : content->findChildren<QPushButton*>()) button->setFont(textFont(TextStyle::body));

    // With no login-item service the status counts as not found, which loginItemView maps to off
    // with no approval row.
    login_ = loginItemView(services_.loginItem ? services_.loginItem->status() : platform::LoginItemStatus::notFound);
    showLoginItem();
    // Stays hidden until refreshNotificationStatus gets an answer, so an unknown state shows no
    // warning.
    notificationWarning_->setVisible(false);
    // An empty key syncs every widget once; after the connection below, changes arrive one key at
    // a time.
    syncFromSettings(QString());
    connect(&settings_, &platform::Settings::changed, this, &MacSettingsView::syncFromSettings);
}

// Returns the plate's row layout, not the section. Callers reach the plate with one parentWidget()
// call and the section with a second.
QVBoxLayout* MacSettingsView::addSection(QVBoxLayout* page, const QString& header, const QString& footer)
{
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // An empty header or footer adds no label, so an untitled section shows only its plate.
    if (!header.isEmpty()) column->addWidget(note(header, TextStyle::headline, colors::primaryText));
    auto* plate = new FormPlate(section);
    auto* rows = new QVBoxLayout(plate);
    rows->setContentsMargins(14, 10, 14, 10);
    rows->setSpacing(8);
    column->addWidget(plate);
    if (!footer.isEmpty()) column->addWidget(note(footer, TextStyle::footnote, colors::secondaryText));
    page->addWidget(section);
    return rows;
}

QCheckBox* MacSettingsView::addSwitch(QVBoxLayout* section, const QString& title, const QString& key, const QString& symbol)
{
    auto* box = new QCheckBox(title);
    box->setObjectName(key);
    box->setFont(textFont(TextStyle::body));
    if (!symbol.isEmpty()) box->setIcon(symbolIcon(symbol, colors::primaryText));
    // Writes the boolean straight to the key; syncFromSettings re-reads it when the settings
    // report that key changed.
    connect(box, &QCheckBox::clicked, this, [this, key](bool on) { settings_.setValue(key, on); });
    // Keyed by setting name; a later switch with the same key would replace the earlier one in the
    // map.
    switches_[key] = box;
    section->addWidget(box);
    return box;
}

void MacSettingsView::addPicker(QVBoxLayout* section, const QString& title, const QString& key, std::vector<double> choices,
                                const QString& unit, const QString& kindKey)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    // Indented 24 pixels so the picker stands under the switch it depends on.
    layout->setContentsMargins(24, 0, 0, 0);
    layout->addWidget(new TextLabel(title, TextStyle::body, row));
    layout->addStretch();
    auto* box = new QComboBox(row);
    box->setObjectName(key);
    layout->addWidget(box);
    section->addWidget(row);
    // The choices are empty until syncFromSettings fills the combo box and records the listed
    // values in shown.
    pickers_[key] = Picker{row, box, std::move(choices), unit, kindKey, {}};
    // activated fires only on a user's choice, not on the programmatic refill. The index is mapped
    // through shown, which may include a stored value outside the fixed choices.
    connect(box, &QComboBox::activated, this, [this, key](int index) {
        const Picker& p = pickers_.at(key);
        // The bounds check also covers index -1.
        if (index >= 0 && index < int(p.shown.size())) settings_.setValue(key, p.shown[size_t(index)]);
    });
}

void MacSettingsView::syncFromSettings(const QString& key)
{
    const bool all = key.isEmpty();
    // switches_ holds only switches with their own key; the menu-bar item boxes share one key and
    // are handled below.
    for (auto& [name, box] : switches_)
        if (all || name == key) box->setChecked(settings_.boolValue(name));
    if (all || key == QLatin1String(kMenuBarItemsKey)) {
        const QString stored = settings_.stringValue(QString::fromLatin1(kMenuBarItemsKey));
        // Every item box is re-checked from the one stored list whenever that key changes.
        for (auto& [value, box] : itemSwitches_) box->setChecked(isMenuBarItemShown(stored, MenuBarItem{value}));
    }
    for (auto& [name, picker] : pickers_) {
        if (all || name == key) {
            // A stored value that is not a choice becomes an extra entry. For example, stored 85
            // with choices 70, 80, 90, 95 lists 70%, 80%, 85%, 90%, 95% and selects index 2.
            const ThresholdPickerModel m = thresholdPicker(picker.choices, picker.unit, settings_.doubleValue(name));
            // Blocks the combo box's signals while it is cleared and refilled, so index changes
            // during the rebuild reach no handler.
            const QSignalBlocker block(picker.box);
            picker.box->clear();
            picker.box->addItems(m.texts);
            picker.box->setCurrentIndex(m.current);
            // shown must match the combo box entries one for one, because the activated handler
            // indexes into it.
            picker.shown = m.values;
        }
        // Tested separately from the picker's own key, since a change to the owning switch must
        // show or hide the row.
        if (all || picker.kindKey == key) picker.row->setVisible(settings_.boolValue(picker.kindKey));
    }
    // The master switch enables or disables all alert kinds as one group.
    if (all || key == alertsEnabled) alertKinds_->setEnabled(settings_.boolValue(alertsEnabled));
}

bool MacSettingsView::isShown(MenuBarItem item) const
{
    const QString key = QString::fromLatin1(kMenuBarItemsKey);
    return isMenuBarItemShown(settings_.stringValue(key), item);
}

void MacSettingsView::setShown(MenuBarItem item, bool on)
{
    const QString key = QString::fromLatin1(kMenuBarItemsKey);
    // menuBarItemsWith returns canonical text, so the stored list stays ordered and free of
    // duplicates whatever order the clicks come in.
    settings_.setValue(key, menuBarItemsWith(settings_.stringValue(key), item, on));
}

void MacSettingsView::setLaunchAtLogin(bool on)
{
    // Any earlier error is cleared before each attempt, so only the latest failure shows.
    loginItemError_.reset();
    if (services_.loginItem) {
        // On failure either call returns an error text, which is kept with a prefix for the error
        // label.
        const auto error = on ? services_.loginItem->registerItem() : services_.loginItem->unregisterItem();
        if (error) loginItemError_ = L("设置失败：") + *error;
        // The switch then shows the status read back from the service, not the requested state, so
        // a refused change leaves it as the system reports.
        login_ = loginItemView(services_.loginItem->status());
    } else {
        // With no service the switch reads off and the approval row stays hidden.
        login_ = {};
    }
    showLoginItem();
}

void MacSettingsView::showLoginItem()
{
    // setChecked does not emit clicked, so this does not call setLaunchAtLogin again.
    launchSwitch_->setChecked(login_.launchAtLogin);
    approvalRow_->setVisible(login_.needsApproval);
    errorLabel_->setText(loginItemError_.value_or(QString()));
    errorLabel_->setVisible(loginItemError_.has_value());
}

void MacSettingsView::showAlertSettings()
{
    // Activating the page layout first makes the section's y position current. Subtracting 16, the
    // page's top margin, puts the section at the top with the same gap above it.
    const auto scroll = [this] {
        if (QLayout* page = scroll_->widget()->layout()) page->activate();
        scroll_->verticalScrollBar()->setValue(alertsSection_->y() - 16);
    };
    scroll();
    // A window shown just now gets its final height from the window system a moment later.
    QTimer::singleShot(0, this, scroll);
}

void MacSettingsView::refreshNotificationStatus()
{
    if (!services_.askNotifications) return;
    // The callback holds a QPointer, so an answer that arrives after the view is destroyed is
    // dropped.
    services_.askNotifications(this, [self = QPointer<MacSettingsView>(this)](bool allowed) {
        if (!self) return;
        self->notificationsAllowed_ = allowed;
        self->notificationWarning_->setVisible(showsNotificationWarning(allowed));
    });
}

void MacSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Asked on every show, so the warning reflects a permission changed in system settings while
    // the window was closed.
    refreshNotificationStatus();
}

}  // namespace ui
