/*
 * Builds and drives the speed-test page: a route picker, a panel with the gauge, download and
 * upload tiles, notes and the start/stop button, a panel of HTTPS probe rows, the history panel
 * and a comparison block that starts hidden. The constructor lays these out in a centred column
 * inside a scroll page, then listens to the model's change signal and to settings changes. Button
 * clicks, model updates, route preference changes and retest requests all end in refresh. refresh
 * reads the model and the page's own state (wasCancelled_, baseline_) and pushes texts from the
 * SpeedTestTexts functions into the widgets. It then calls refreshProbes, which updates the probe
 * rows in place. The start/stop button moves between the main panel and the comparison block as a
 * baseline is set or cleared.
 */
#include "ui/speedtest/SpeedTestView.h"

#include "platform/Settings.h"
#include "ui/Theme.h"
#include "ui/kit/MetricCard.h"
#include "ui/kit/ScrollPage.h"
#include "ui/kit/TextLabel.h"
#include "ui/speedtest/BaselineBlock.h"
#include "ui/speedtest/SpeedTestComponents.h"
#include "ui/speedtest/SpeedTestHistoryPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace ui::speedtab {

using speedtest::SpeedTest;

namespace {

// Width of the whole column including the 20-pixel margins on each side of the centring layout, so
// the column widget itself gets 640 - 40 = 600.
constexpr int columnMaximum = 640;

// A word-wrapped caption in the secondary text colour, used for the fixed explanations and for the
// server and data-used lines.
TextLabel* caption(const QString& text, QWidget* parent = nullptr)
{
    auto* l = new TextLabel(text, textFont(TextStyle::caption), colors::secondaryText, parent);
    l->setWordWrap(true);
    return l;
}

// Turns the stored preference string back into a preference. The result depends on whether the
// endpoints offer a mainland node, so it is always called with mainlandNode().
speedtest::NetworkTestRoutePreference storedPreference(bool mainlandNode)
{
    return speedtest::preferenceFromStored(
        platform::Settings::shared().value(speedtest::routePreferenceKey).toString(), mainlandNode);
}

}  // namespace

SpeedTestView::SpeedTestView(SpeedTest& test, bool isExpensive, Options options, QWidget* parent)
    : QWidget(parent), test_(test), options_(std::move(options)), isExpensive_(isExpensive)
{
    setWindowTitle(QStringLiteral("网络测速"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colors::windowBackground);
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new ScrollPage;
    outer->addWidget(scroll_);

    auto* content = new QWidget;
    content->setAutoFillBackground(true);
    content->setPalette(pal);
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(20, 20, 20, 20);
    auto* columnWidget = new QWidget;
    columnWidget->setMaximumWidth(columnMaximum - 40);
    // Equal stretches on both sides of the column, whose stretch factor is 1, keep it centred once
    // it reaches its maximum width.
    centring->addStretch();
    centring->addWidget(columnWidget, 1);
    centring->addStretch();
    column_ = new QVBoxLayout(columnWidget);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(16);
    column_->addWidget(buildRouteBlock());
    // Kept hidden until retest sets baseline_; refresh then shows it and moves the start/stop
    // button into it.
    baselineBlock_ = new BaselineBlock(columnWidget);
    baselineBlock_->hide();
    connect(baselineBlock_, &BaselineBlock::exitRequested, this, &SpeedTestView::exitComparison);
    column_->addWidget(baselineBlock_);
    column_->addWidget(buildMainPanel());
    column_->addWidget(buildProbePanel());
    // The retest callback only sets up a comparison; starting the run is left to the user pressing
    // the button.
    history_ = new SpeedTestHistoryPanel(options_.history ? *options_.history : speedtest::SpeedTestHistory::shared(),
                                         resolvedRoute(), [this](const SpeedTestRecord& r) { retest(r); }, columnWidget);
    column_->addWidget(history_);
    column_->addWidget(caption(QStringLiteral(
        "自动模式按系统地区选线路。已连接 VPN 或代理时，可切换到国际线路测 Google、GitHub 等站点。请求按设备当前的网络设置发送。")));
    column_->addStretch();
    scroll_->setContent(content);

    connect(&test_, &SpeedTest::changed, this, &SpeedTestView::modelChanged);
    // Every stored preference change goes through routePreferenceChanged, whether it came from
    // this page's picker or from elsewhere.
    connect(&platform::Settings::shared(), &platform::Settings::changed, this, [this](const QString& key) {
        if (key == speedtest::routePreferenceKey) routePreferenceChanged();
    });

    // Seeded from the model so that the first modelChanged reacts only to a real start or stop.
    // lastResolved_ is seeded so routePreferenceChanged can tell whether the resolved route really
    // moved.
    wasRunning_ = test_.phase().isRunning();
    lastResolved_ = resolvedRoute();
    // syncRoute returns early, without refreshing, while a run is in progress, so refresh(false)
    // follows to fill the page in every case.
    syncRoute();
    refresh(false);
}

// Destroying the page while it is shown is reported to the ad pause just as hiding it is.
SpeedTestView::~SpeedTestView() { adPause_.hidden(); }

NetworkTestRoute SpeedTestView::resolvedRoute() const
{
    // Combines the stored preference, the region function from the options and whether the
    // endpoints have a mainland node. Called on every refresh, so a change to any of these shows
    // at once.
    return speedtest::resolvedRoute(storedPreference(mainlandNode()), options_.region(), mainlandNode());
}

QWidget* SpeedTestView::buildRouteBlock()
{
    auto* block = new PanelCard(20);
    block->setObjectName(QStringLiteral("speedTest.routePicker"));
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(16, 10, 16, 10);
    row->addWidget(new TextLabel(QStringLiteral("测试线路"), TextStyle::body));
    row->addStretch();
    picker_ = new QComboBox;
    picker_->setObjectName(QStringLiteral("networkTest.route"));
    for (auto preference : speedtest::offeredPreferences(mainlandNode()))
        picker_->addItem(speedtest::title(preference, options_.region(), mainlandNode()), int(preference));
    // If the stored preference is not among the offered ones, findData gives -1 and the picker
    // shows no selection.
    picker_->setCurrentIndex(picker_->findData(int(storedPreference(mainlandNode()))));
    // activated fires only on a user's choice and only writes the setting. The settings change
    // signal then drives routePreferenceChanged, whose setCurrentIndex does not fire activated
    // again, so there is no loop.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        const auto preference = speedtest::NetworkTestRoutePreference(picker_->itemData(index).toInt());
        platform::Settings::shared().setValue(speedtest::routePreferenceKey, speedtest::rawValue(preference));
    });
    row->addWidget(picker_);
    return block;
}

QWidget* SpeedTestView::buildMainPanel()
{
    auto* panel = new PanelCard(20);
    mainLayout_ = new QVBoxLayout(panel);
    mainLayout_->setContentsMargins(20, 20, 20, 20);
    mainLayout_->setSpacing(16);
    serverCaption_ = caption({});
    serverCaption_->setAlignment(Qt::AlignHCenter);
    mainLayout_->addWidget(serverCaption_);
    gauge_ = new SpeedGauge;
    mainLayout_->addWidget(gauge_);

    auto* tiles = new QWidget;
    // With accessibility text sizes the tiles stack vertically, because two large tiles side by
    // side would not fit the column.
    auto* tilesLayout = accessibilityTextSize() ? static_cast<QBoxLayout*>(new QVBoxLayout(tiles))
                                                : static_cast<QBoxLayout*>(new QHBoxLayout(tiles));
    tilesLayout->setContentsMargins(0, 0, 0, 0);
    tilesLayout->setSpacing(12);
    downloadTile_ = new ResultTile(QStringLiteral("下载"), QStringLiteral("arrow.down"), color(Palette::blue));
    uploadTile_ = new ResultTile(QStringLiteral("上传"), QStringLiteral("arrow.up"), color(Palette::orange));
    downloadTile_->setObjectName(QStringLiteral("speedTest.download"));
    uploadTile_->setObjectName(QStringLiteral("speedTest.upload"));
    tilesLayout->addWidget(downloadTile_);
    tilesLayout->addWidget(uploadTile_);
    mainLayout_->addWidget(tiles);

    // The notes under the tiles share one line kept for them, so the button below stays where it was
    // as a run starts and ends, and a quick second click still lands on it.
    auto* notes = new QWidget;
    notes->setObjectName(QStringLiteral("speedTest.notes"));
    auto* notesLayout = new QVBoxLayout(notes);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    notesLayout->setSpacing(16);
    failure_ = new TextLabel(QString(), textFont(TextStyle::footnote), colors::systemRed);
    failure_->setWordWrap(true);
    failure_->setAlignment(Qt::AlignHCenter);
    notesLayout->addWidget(failure_);

    partial_ = new QWidget;
    auto* partialRow = new QHBoxLayout(partial_);
    partialRow->setContentsMargins(0, 0, 0, 0);
    partialRow->setSpacing(4);
    partialRow->addStretch();
    partialRow->addWidget(new SymbolImage(QStringLiteral("exclamationmark.circle"), textPixelSize(TextStyle::footnote),
                                          colors::systemOrange));
    partialRow->addWidget(new TextLabel(QStringLiteral("上传未完成，请检查连接后重试。"), textFont(TextStyle::footnote),
                                        colors::systemOrange));
    partialRow->addStretch();
    notesLayout->addWidget(partial_);

    dataUsed_ = caption({});
    dataUsed_->setAlignment(Qt::AlignHCenter);
    notesLayout->addWidget(dataUsed_);
    // As tall as one line of either note, measured the way the notes measure themselves.
    int line = 0;
    // Each label gets a one-word sample, is measured at unlimited width (one line) and is cleared
    // again. The notes box then reserves the taller of the two heights.
    for (TextLabel* note : {failure_, dataUsed_}) {
        note->setText(QStringLiteral("流量"));
        line = std::max(line, note->heightForWidth(QWIDGETSIZE_MAX));
        note->setText({});
    }
    notes->setMinimumHeight(line);
    mainLayout_->addWidget(notes);

    startStop_ = new QPushButton;
    startStop_->setObjectName(QStringLiteral("speedTest.startStop"));
    startStop_->setMinimumHeight(36);
    // The title sits centred in a frame 220 wide; the panel is never narrower than its two tiles.
    startStop_->setMinimumWidth(220);
    startStop_->setMaximumWidth(220);
    startStop_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    startStop_->setFont(textFont(TextStyle::body, QFont::DemiBold));
    connect(startStop_, &QPushButton::clicked, this, &SpeedTestView::startOrStop);
    mainLayout_->addWidget(startStop_, 0, Qt::AlignHCenter);
    return panel;
}

QWidget* SpeedTestView::buildProbePanel()
{
    auto* panel = new PanelCard(20);
    auto* l = new QVBoxLayout(panel);
    l->setContentsMargins(16, 16, 16, 16);
    l->setSpacing(10);
    l->addWidget(new TextLabel(QStringLiteral("HTTPS 响应"), TextStyle::headline));
    auto* rows = new QWidget;
    probeRows_ = new QVBoxLayout(rows);
    probeRows_->setContentsMargins(0, 0, 0, 0);
    probeRows_->setSpacing(10);
    l->addWidget(rows);
    l->addWidget(caption(QStringLiteral("网站响应只测一条 HTTPS 请求的耗时。上方的下载和上传速度来自所选测速服务器。")));
    return panel;
}

// A click while running stops and clears the test. Otherwise it starts at once, or on a metered
// network first asks for confirmation, and only a confirmed start passes true to start.
void SpeedTestView::startOrStop()
{
    if (test_.phase().isRunning()) {
        test_.reset();
        // Set after reset, and refresh runs explicitly afterwards, so the phase text shows the
        // stop even if reset's own change notice has already refreshed the page.
        wasCancelled_ = true;
        refresh(true);
        return;
    }
    if (isExpensive_) {
        // confirmation_ is a QPointer that becomes null once the dialog goes away, so clicks while
        // it is still open are ignored instead of stacking dialogs.
        if (confirmation_) return;
        Confirmation ask{QStringLiteral("此网络可能按流量计费"), meteredMessage(resolvedRoute()), QStringLiteral("继续测速")};
        ask.destructive = false;
        confirmation_ = confirm(this, ask, [this](bool acted) {
            if (acted) startOnMeteredNetwork();
        });
        confirmation_->setObjectName(QStringLiteral("speedTest.meteredConfirmation"));
        return;
    }
    test_.start(resolvedRoute(), false);
}

void SpeedTestView::startOnMeteredNetwork() { test_.start(resolvedRoute(), true); }

// Does nothing during a run; modelChanged calls it again when the run ends, so a route change made
// meanwhile is applied then. Results measured on a route other than the resolved one are cleared,
// and a comparison whose baseline belongs to another route is left.
void SpeedTestView::syncRoute()
{
    if (test_.phase().isRunning()) return;
    const auto resolved = resolvedRoute();
    if (test_.route() && *test_.route() != resolved) {
        test_.reset();
        wasCancelled_ = false;
    }
    if (baseline_ && recordRoute(*baseline_) != resolved) exitComparison();
    refresh(false);
}

// Clears any results so the comparison starts empty. It then records the baseline and scrolls to
// the top, where the comparison block sits above the main panel.
void SpeedTestView::retest(const SpeedTestRecord& record)
{
    test_.reset();
    wasCancelled_ = false;
    baseline_ = record;
    refresh(false);
    scroll_->verticalScrollBar()->setValue(0);
}

void SpeedTestView::exitComparison()
{
    baseline_.reset();
    refresh(false);
}

// Keeps the picker in step with a preference written from anywhere. syncRoute runs only when the
// resolved route actually changes, so switching from automatic to the route it already resolved to
// keeps the current results.
void SpeedTestView::routePreferenceChanged()
{
    const int index = picker_->findData(int(storedPreference(mainlandNode())));
    if (index != picker_->currentIndex()) picker_->setCurrentIndex(index);
    const auto resolved = resolvedRoute();
    if (lastResolved_ != resolved) {
        lastResolved_ = resolved;
        syncRoute();
    }
    refresh(false);
}

// Reacts only to the running state flipping. A new run clears the stopped flag; the end of a run
// applies any route change deferred while running. Every notice still refreshes with animation.
void SpeedTestView::modelChanged(quint64)
{
    const bool running = test_.phase().isRunning();
    if (running != wasRunning_) {
        wasRunning_ = running;
        if (running) wasCancelled_ = false;
        else syncRoute();
    }
    // While hidden the ad pause is not told; showEvent passes on the running state when the page
    // appears.
    if (isVisible()) adPause_.activeChanged(running);
    refresh(true);
}

void SpeedTestView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    adPause_.shown(test_.phase().isRunning());
}

void SpeedTestView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    adPause_.hidden();
}

void SpeedTestView::refresh(bool animate)
{
    const auto& phase = test_.phase();
    const PhaseKind kind = phase.kind;
    const bool running = phase.isRunning();
    const auto resolved = resolvedRoute();
    const auto route = shownRoute(kind, test_.route(), resolved);

    serverCaption_->setText(serverName(route) + QStringLiteral(" · ") + serverHost(route, options_.endpoints));
    const double speed = displayedSpeed(kind, test_.liveSpeed(), test_.download());
    const QColor tint = color(kind == PhaseKind::upload ? Palette::orange : Palette::blue);
    // During the latency phase the gauge shows a dash instead of a speed, even though a fraction
    // is still computed.
    gauge_->display(kind == PhaseKind::latency ? QStringLiteral("—") : mbpsText(speed), phaseText(kind, wasCancelled_), tint,
                 meterFraction(speed), kind == PhaseKind::latency, animate);
    // The tile of the phase under way follows the live speed; the other tile shows the model's
    // finished result, if any.
    downloadTile_->setValue(kind == PhaseKind::download ? std::optional(test_.liveSpeed()) : test_.download());
    uploadTile_->setValue(kind == PhaseKind::upload ? std::optional(test_.liveSpeed()) : test_.upload());

    // The message is always set but shown only in the failed phase, so a stale message stays
    // hidden in other phases.
    failure_->setText(phase.message);
    failure_->setVisible(kind == PhaseKind::failed);
    partial_->setVisible(kind == PhaseKind::partial);
    const QString used = dataUsedText(test_.finishedRecord().has_value(), test_.bytesUsed());
    dataUsed_->setText(used);
    dataUsed_->setVisible(!used.isEmpty());

    startStop_->setText(startStopTitle(kind, baseline_.has_value()));
    const QColor buttonTint = running ? QColor(99, 99, 102) : color(Palette::blue);
    // startStopTint_ starts as an invalid QColor, so the first refresh always builds the style
    // sheet; after that it is rebuilt only when the tint switches between grey and blue.
    if (buttonTint != startStopTint_) {
        // A filled button in the tint: the style's own drawing washes the tint out to a pale gradient
        // under which white text is hard to read.
        startStopTint_ = buttonTint;
        startStop_->setStyleSheet(
            QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:10px;padding:6px 16px;}"
                           "QPushButton:pressed{background:%2;}QPushButton:disabled{background:%3;color:%4;}")
                .arg(buttonTint.name(), buttonTint.darker(125).name(), QColor(58, 58, 60).name(),
                     QStringLiteral("rgba(255,255,255,%1)").arg(colors::tertiaryText.alpha())));
    }
    // Presented before the button moves so that the block's contents are current when it becomes
    // visible.
    if (baseline_) baselineBlock_->present(*baseline_, test_.finishedRecord(), running);
    // buttonInBlock_ records where the button lives, so the button is reparented only when a
    // baseline appears or goes away.
    if (baseline_.has_value() != buttonInBlock_) {
        buttonInBlock_ = baseline_.has_value();
        if (buttonInBlock_) baselineBlock_->takeButton(startStop_);
        else mainLayout_->addWidget(startStop_, 0, Qt::AlignHCenter);
        startStop_->show();  // moving it to another parent hides it
    }
    baselineBlock_->setVisible(baseline_.has_value());
    // The route picker and retest links are disabled while a run is in progress; syncRoute relies
    // on routes not being changed from this page mid-run.
    picker_->setEnabled(!running);
    history_->setRoute(resolved);
    history_->setCanRetest(!running);
    refreshProbes();
}

void SpeedTestView::refreshProbes()
{
    const PhaseKind kind = test_.phase().kind;
    // While idle the rows list the resolved route's targets without values, so the panel already
    // shows what will be probed; otherwise the model's latencies, with results, are used.
    const auto targets = kind == PhaseKind::idle ? SpeedTest::latencyTargets(resolvedRoute(), options_.endpoints)
                                                 : test_.latencies();
    // Targets match only if they have the same count and, in the same order, the same id, name and
    // host; a changed value alone does not rebuild the rows.
    bool sameTargets = targets.size() == probeRowList_.size();
    for (std::size_t i = 0; sameTargets && i < targets.size(); ++i) {
        const auto& r = probeRowList_[i];
        sameTargets = r.id == targets[i].id && r.name == targets[i].name && r.host == targets[i].host;
    }
    // Rows are made again only when the list of targets changes; values change in place, so the
    // panel never collapses and regrows while results come in.
    if (!sameTargets) {
        // takeAt(0) returns null once the layout is empty, ending the loop; both the row widgets
        // and their layout items are deleted.
        while (auto* item = probeRows_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        probeRowList_.clear();
        const bool stacked = accessibilityTextSize();
        for (const auto& target : targets) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("speedTest.probe.") + target.id);
            auto* l = new QHBoxLayout(row);
            l->setContentsMargins(0, 0, 0, 0);
            auto* names = new QWidget;
            auto* nl = stacked ? static_cast<QBoxLayout*>(new QVBoxLayout(names))
                               : static_cast<QBoxLayout*>(new QHBoxLayout(names));
            nl->setContentsMargins(0, 0, 0, 0);
            nl->setSpacing(stacked ? 4 : 6);
            nl->addWidget(new TextLabel(target.name, TextStyle::subheadline));
            nl->addWidget(new TextLabel(target.host, textFont(TextStyle::caption), colors::tertiaryText));
            if (!stacked) nl->addStretch();
            l->addWidget(names, 1, Qt::AlignTop);
            probeRows_->addWidget(row);
            // Added to a page on screen, a row would otherwise wait for the next pass of the event
            // loop to be shown, and the panel would be drawn once without it.
            if (probeRows_->parentWidget()->isVisible()) row->show();
            // shown starts empty so the first showProbeValue always creates the value widget.
            probeRowList_.push_back({target.id, target.name, target.host, row, nullptr, std::nullopt});
        }
    }
    // Index i of probeRowList_ lines up with targets because the list was either just rebuilt from
    // targets or checked to match it entry by entry.
    for (std::size_t i = 0; i < targets.size(); ++i)
        showProbeValue(probeRowList_[i], probeValue(targets[i].milliseconds, kind));
}

// Compares with the last value shown. Text to text updates the label in place; a spinner that
// stays a spinner is left alone. Otherwise, including on a row's first value, the value widget is
// replaced.
void SpeedTestView::showProbeValue(ProbeRow& row, const ProbeValue& value)
{
    if (row.shown == value) return;
    const bool sameLook = row.shown && row.shown->look == value.look;
    row.shown = value;
    if (sameLook && value.look == ProbeValue::Look::text) {
        auto* label = static_cast<TextLabel*>(row.value);
        label->setText(value.text);
        label->setColor(value.color);
        return;
    }
    if (sameLook) return;
    // On a row's first value, row.value is still null and deleting it does nothing.
    delete row.value;
    if (value.look == ProbeValue::Look::spinner) {
        row.value = new Spinner(12);
    } else {
        auto* v = new TextLabel(value.text, textFont(TextStyle::subheadline), value.color);
        v->setObjectName(QStringLiteral("value"));
        row.value = v;
    }
    // Appended after the names widget, so the value sits on the right of the row.
    static_cast<QHBoxLayout*>(row.row->layout())->addWidget(row.value, 0, Qt::AlignTop);
    if (row.row->isVisible()) row.value->show();
}

}  // namespace ui::speedtab
