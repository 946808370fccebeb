#include "ui/listening/ListeningReportView.h"

#include "platform/Text.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/kit/MetricCard.h"
#include "ui/kit/PanelCard.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/TextLabel.h"
#include "ui/listening/ListeningChart.h"
#include "ui/listening/ListeningEmblem.h"
#include "ui/listening/ListeningGuideSteps.h"
#include "ui/listening/ListeningReportParts.h"
#include "ui/listening/ListeningTexts.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui::listening {

using namespace colors;

namespace {

constexpr int maxColumnWidth = 900;
// Below this width of the column the chart and the headphone list stand one above the other.
constexpr int sideBySideWidth = 720;

QFont withSpacing(QFont font, double spacing)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

TextLabel* footnote(const QString& text, QWidget* parent)
{
    auto* label = new TextLabel(text, textFont(TextStyle::footnote), secondaryText, parent);
    label->setWordWrap(true);
    return label;
}

// A flat button in the page's tint with a symbol before its text.
QPushButton* tintedButton(const QString& text, const QString& symbol, TextStyle style, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFont(textFont(style));
    b->setIcon(symbolIcon(symbol, color(Palette::green)));
    b->setIconSize(QSize(textPixelSize(style), textPixelSize(style)));
    b->setMinimumHeight(44);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;background:transparent;text-align:left;padding:0;}")
                         .arg(color(Palette::green).name()));
    b->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return b;
}

}  // namespace

ListeningReportView::ListeningReportView(std::shared_ptr<ListeningDialogs> dialogs, ::listening::ListeningReportStore* store,
                                         QWidget* parent)
    : ScrollPage(parent), dialogs_(std::move(dialogs)), store_(store ? store : new ::listening::ListeningReportStore)
{
    store_->setParent(this);
    setObjectName(QStringLiteral("listening.page"));

    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, windowBackground);
    page->setPalette(pal);
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(20, 12, 20, 32);
    column_ = new QWidget(page);
    column_->setMaximumWidth(maxColumnWidth);
    centre->addStretch();
    centre->addWidget(column_, 1);
    centre->addStretch();
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22);
    layout->addWidget(header_ = buildHeader(column_));
    layout->addWidget(banner_ = buildBanner(column_));
    layout->addWidget(loading_ = buildLoading(column_));
    layout->addWidget(empty_ = buildEmpty(column_));
    layout->addWidget(report_ = buildReport(column_));
    layout->addStretch();
    setContent(page);

    using Store = ::listening::ListeningReportStore;
    connect(store_, &Store::reportChanged, this, &ListeningReportView::reportChanged);
    for (auto signal : {&Store::importingChanged, &Store::loadingChanged, &Store::savedReportChanged})
        connect(store_, signal, this, &ListeningReportView::refresh);
    connect(store_, &Store::errorChanged, this, &ListeningReportView::refresh);
    reportChanged();
}

ListeningReportView::~ListeningReportView()
{
    cancelImport();
}

QWidget* ListeningReportView::buildHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    menuButton_ = new QToolButton(header);
    menuButton_->setObjectName(QStringLiteral("listening.menu"));
    menuButton_->setText(L("管理报告"));
    menuButton_->setAccessibleName(L("管理报告"));
    menuButton_->setIcon(symbolIcon(QStringLiteral("ellipsis.circle"), color(Palette::green)));
    menuButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setFont(textFont(TextStyle::subheadline));
    menuButton_->setCursor(Qt::PointingHandCursor);
    menuButton_->setStyleSheet(QStringLiteral("QToolButton{color:%1;border:none;background:transparent;padding:4px;}"
                                              "QToolButton::menu-indicator{image:none;width:0;}")
                                   .arg(color(Palette::green).name()));
    auto* menu = new QMenu(menuButton_);
    QAction* reimport = menu->addAction(symbolIcon(QStringLiteral("square.and.arrow.down"), primaryText), L("重新导入"));
    reimport->setObjectName(QStringLiteral("listening.reimport"));
    connect(reimport, &QAction::triggered, this, &ListeningReportView::chooseFile);
    QAction* guide = menu->addAction(symbolIcon(QStringLiteral("questionmark.circle"), primaryText), L("导入指南"));
    guide->setObjectName(QStringLiteral("listening.guide"));
    connect(guide, &QAction::triggered, this, &ListeningReportView::showGuide);
    menu->addSeparator();
    QAction* clear = menu->addAction(symbolIcon(QStringLiteral("trash"), systemRed), L("清除本机报告"));
    clear->setObjectName(QStringLiteral("listening.clear"));
    connect(clear, &QAction::triggered, this, &ListeningReportView::askToClear);
    menuButton_->setMenu(menu);
    row->addWidget(menuButton_);
    return header;
}

QWidget* ListeningReportView::buildBanner(QWidget* parent)
{
    auto* banner = new PanelCard(14, parent);
    banner->setObjectName(QStringLiteral("listening.importing"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(12);
    row->addWidget(new Spinner(16, color(Palette::green), banner));
    row->addWidget(new TextLabel(L("正在读取耳机记录…"), textFont(TextStyle::subheadline), primaryText, banner));
    row->addSpacing(4);
    row->addStretch();
    auto* cancel = new QPushButton(L("取消"), banner);
    cancel->setObjectName(QStringLiteral("listening.cancelImport"));
    cancel->setFont(textFont(TextStyle::subheadline));
    cancel->setMinimumHeight(44);
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;background:transparent;padding:0 4px;}")
                              .arg(color(Palette::green).name()));
    connect(cancel, &QPushButton::clicked, this, &ListeningReportView::cancelImport);
    row->addWidget(cancel);
    return banner;
}

QWidget* ListeningReportView::buildLoading(QWidget* parent)
{
    auto* loading = new QWidget(parent);
    loading->setObjectName(QStringLiteral("listening.loading"));
    loading->setMinimumHeight(120);
    auto* row = new QHBoxLayout(loading);
    row->addStretch();
    row->addWidget(new Spinner(16, loading));
    row->addWidget(new TextLabel(L("正在打开报告…"), textFont(TextStyle::body), secondaryText, loading));
    row->addStretch();
    return loading;
}

QWidget* ListeningReportView::buildEmpty(QWidget* parent)
{
    auto* card = new PanelCard(22, parent);
    card->setObjectName(QStringLiteral("listening.empty"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->addWidget(new ListeningEmblem(card), 0, Qt::AlignLeft);
    auto* title = new TextLabel(L("你的耳机听了多久？"), withSpacing(textFont(TextStyle::largeTitle, QFont::Bold), -0.8),
                                primaryText, card);
    title->setAccessibleDescription(QStringLiteral("header"));
    column->addWidget(title);
    auto* intro = new TextLabel(L("导入 Apple「健康」中的耳机音量记录，回看累计时长、每日趋势和常用耳机。"),
                                textFont(TextStyle::body), secondaryText, card);
    intro->setWordWrap(true);
    column->addWidget(intro);
    importButton_ = new QPushButton(L("选择健康导出文件"), card);
    importButton_->setObjectName(QStringLiteral("listening.import"));
    importButton_->setFont(textFont(TextStyle::headline));
    importButton_->setIcon(symbolIcon(QStringLiteral("folder"), Qt::black));
    importButton_->setIconSize(QSize(textPixelSize(TextStyle::headline), textPixelSize(TextStyle::headline)));
    importButton_->setMinimumHeight(46);
    importButton_->setCursor(Qt::PointingHandCursor);
    importButton_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:black;border:none;border-radius:10px;}"
                                                "QPushButton:disabled{background:%2;color:rgba(0,0,0,150);}")
                                     .arg(color(Palette::green).name(), color(Palette::green, 0.45).name(QColor::HexArgb)));
    connect(importButton_, &QPushButton::clicked, this, &ListeningReportView::chooseFile);
    column->addWidget(importButton_);
    return card;
}

QWidget* ListeningReportView::buildReport(QWidget* parent)
{
    auto* report = new QWidget(parent);
    report->setObjectName(QStringLiteral("listening.report"));
    auto* column = new QVBoxLayout(report);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);

    // The summary card: filter, total, earliest record and level.
    auto* card = new PanelCard(22, report);
    card->setObjectName(QStringLiteral("listening.summary"));
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(20, 20, 20, 20);
    inside->setSpacing(14);
    auto* filter = new ContentButton(card);
    filter_ = filter;
    filter_->setObjectName(QStringLiteral("listening.deviceFilter"));
    filter_->setAccessibleDescription(L("选择要查看的耳机"));
    filter_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* filterRow = new QHBoxLayout(filter_);
    filterRow->setContentsMargins(0, 0, 4, 0);
    filterRow->setSpacing(6);
    const QColor green = color(Palette::green);
    const QFont filterFont = textFont(TextStyle::subheadline, QFont::DemiBold);
    filterRow->addWidget(new SymbolImage(QStringLiteral("headphones"), textPixelSize(TextStyle::subheadline), green, filter_));
    filterTitle_ = new TextLabel(QString(), filterFont, green, filter_);
    filterRow->addWidget(filterTitle_);
    filterRow->addWidget(new SymbolImage(QStringLiteral("chevron.down"), textPixelSize(TextStyle::caption2), green, filter_));
    filter->sealFace();
    filterMenu_ = new QMenu(filter_);
    connect(filter_, &QAbstractButton::clicked, this, [this] {
        filterMenu_->popup(filter_->mapToGlobal(QPoint(0, filter_->height())));
    });
    inside->addWidget(filter_);

    auto* totalBox = new QWidget(card);
    totalBox->setObjectName(QStringLiteral("listening.total"));
    auto* totalColumn = new QVBoxLayout(totalBox);
    totalColumn->setContentsMargins(0, 0, 0, 0);
    totalColumn->setSpacing(4);
    totalColumn->addWidget(new TextLabel(L("累计聆听时长"), textFont(TextStyle::subheadline), secondaryText, totalBox));
    total_ = new TextLabel(QString(), withSpacing(fontOfSize(48, QFont::DemiBold), -1.2), primaryText, totalBox);
    totalColumn->addWidget(total_);
    inside->addWidget(totalBox);

    auto* stats = new StatPair(card);
    statsBox_ = stats;
    stats_ = stats->box();
    stats_->addWidget(stat(L("最早的记录"), &firstRecord_, QStringLiteral("listening.firstRecord"), stats));
    stats_->addWidget(stat(L("等效平均音量"), &averageLevel_, QStringLiteral("listening.averageLevel"), stats));
    stats_->addStretch();
    inside->addWidget(stats);
    column->addWidget(card);

    // The chart and the headphone list.
    auto* pair = new QWidget(report);
    arrangement_ = new QBoxLayout(QBoxLayout::TopToBottom, pair);
    arrangement_->setContentsMargins(0, 0, 0, 0);
    arrangement_->setSpacing(28);
    auto* list = new QWidget(pair);
    list->setObjectName(QStringLiteral("listening.headphones"));
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(14);
    auto* listTitle = new TextLabel(L("按耳机查看"), textFont(TextStyle::title3, QFont::Bold), primaryText, list);
    listTitle->setAccessibleDescription(QStringLiteral("header"));
    listColumn->addWidget(listTitle);
    auto* rowsCard = new PanelCard(16, list);
    rows_ = new QVBoxLayout(rowsCard);
    rows_->setContentsMargins(16, 16, 16, 16);
    rows_->setSpacing(0);
    listColumn->addWidget(rowsCard);
    listColumn->addWidget(footnote(L("按导出记录中的耳机名称或型号归类。同名耳机合并显示。"), list));
    listColumn->addStretch();
    arrangement_->addWidget(list, 1, Qt::AlignTop);
    column->addWidget(pair);

    column->addWidget(makeDivider(report));
    column->addWidget(footnote(L("仅统计导出文件中的耳机音量时段。重叠时间只计一次，静音佩戴和没有记录的时段无法计入。"), report));
    auto* guide = tintedButton(L("如何更新报告"), QStringLiteral("questionmark.circle"), TextStyle::subheadline, report);
    guide->setObjectName(QStringLiteral("listening.guide"));
    connect(guide, &QPushButton::clicked, this, &ListeningReportView::showGuide);
    column->addWidget(guide);
    return report;
}

PageState ListeningReportView::pageState() const
{
    return listeningPage({store_->report().has_value(), store_->isLoading(), store_->isImporting(), importTask_,
                          store_->hasSavedReport(), store_->error(), localError_});
}

void ListeningReportView::refresh()
{
    const PageState s = pageState();
    header_->setVisible(s.menuVisible);
    menuButton_->setEnabled(s.menuEnabled);
    banner_->setVisible(s.bannerVisible);
    loading_->setVisible(s.content == PageContent::loading);
    empty_->setVisible(s.content == PageContent::empty);
    importButton_->setEnabled(s.importEnabled);
    report_->setVisible(s.content == PageContent::report);
    syncAlert();
}

void ListeningReportView::reportChanged()
{
    const auto& report = store_->report();
    const std::optional<Date> importedAt = report ? std::optional<Date>(report->importedAt) : std::nullopt;
    // A new, cleared or first-read report shows all headphones again.
    if (importedAt != shownImportedAt_) {
        shownImportedAt_ = importedAt;
        selectedDevice_.reset();
    }
    showReport();
    refresh();
}

void ListeningReportView::setSelectedDevice(std::optional<int> index)
{
    if (index == selectedDevice_) return;
    selectedDevice_ = index;
    showReport();
}

void ListeningReportView::toggleDevice(int index) { setSelectedDevice(toggledDevice(selectedDevice_, index)); }

void ListeningReportView::showReport()
{
    const auto& report = store_->report();
    if (!report) {
        if (chart_) {
            arrangement_->removeWidget(chart_);
            delete chart_;
            chart_ = nullptr;
        }
        return;
    }
    const SummaryTexts texts = summaryTexts(*report, selectedDevice_);
    filterTitle_->setText(texts.filterTitle);
    filter_->setAccessibleName(texts.filterTitle);
    total_->setText(texts.total);
    firstRecord_->setText(texts.firstRecord);
    averageLevel_->setText(texts.averageLevel);
    static_cast<StatPair*>(statsBox_)->fit(statsBox_->width());

    filterMenu_->clear();
    qDeleteAll(filterMenu_->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    QAction* heading = filterMenu_->addSection(L("选择耳机"));
    heading->setEnabled(false);
    auto* group = new QActionGroup(filterMenu_);
    const std::optional<size_t> shown = shownDevice(*report, selectedDevice_);
    auto addChoice = [&](const QString& text, std::optional<int> value) {
        QAction* a = filterMenu_->addAction(text);
        a->setCheckable(true);
        a->setChecked(value ? shown && *shown == size_t(*value) : !shown);
        group->addAction(a);
        // Queued: the menu and its actions are rebuilt by the change, never while one of them reports.
        connect(a, &QAction::triggered, this, [this, value] { setSelectedDevice(value); }, Qt::QueuedConnection);
    };
    addChoice(L("全部耳机"), std::nullopt);
    for (size_t i = 0; i < report->devices.size(); ++i) addChoice(deviceName(report->devices[i]), int(i));

    // The chart starts afresh (no chosen day) for each headphone shown.
    if (chart_) {
        arrangement_->removeWidget(chart_);
        delete chart_;
    }
    chart_ = new ListeningChart(shownSummary(*report, selectedDevice_), reportZone(report->timeZoneIdentifier));
    arrangement_->insertWidget(0, chart_, 1, Qt::AlignTop);

    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::vector<HeadphoneRowModel> rows = headphoneRows(*report, selectedDevice_);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            rows_->addSpacing(12);
            rows_->addWidget(makeDivider());
            rows_->addSpacing(12);
        }
        auto* row = headphoneRow(rows[i], nullptr);
        row->setObjectName(QStringLiteral("listening.headphones.%1").arg(i));
        const int index = int(i);
        connect(row, &QAbstractButton::clicked, this, [this, index] { toggleDevice(index); }, Qt::QueuedConnection);
        rows_->addWidget(row);
    }
    arrange();
}

void ListeningReportView::arrange()
{
    const bool wide = column_->width() >= sideBySideWidth && !accessibilityTextSize();
    sideBySide_ = wide;
    arrangement_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void ListeningReportView::resizeEvent(QResizeEvent* event)
{
    ScrollPage::resizeEvent(event);
    // The column follows the viewport's width once the layout ran.
    QMetaObject::invokeMethod(this, &ListeningReportView::arrange, Qt::QueuedConnection);
}

void ListeningReportView::showEvent(QShowEvent* event)
{
    ScrollPage::showEvent(event);
    store_->load();
}

void ListeningReportView::hideEvent(QHideEvent* event)
{
    ScrollPage::hideEvent(event);
    cancelImport();
}

void ListeningReportView::chooseFile()
{
    if (showingFiles_) return;
    showingFiles_ = true;
    dialogs_->chooseExport(this, [self = QPointer<ListeningReportView>(this)](ListeningDialogs::Pick pick) {
        if (self) self->handlePickedFile(pick);
    });
}

void ListeningReportView::handlePickedFile(const ListeningDialogs::Pick& pick)
{
    showingFiles_ = false;
    if (pick.failed) {
        localError_ = L("无法打开这个文件。请确认文件已完整传到这台 Mac 后重试。");
        refresh();
        return;
    }
    if (!pick.path || importTask_) return;  // cancelled, or an import already runs
    importTask_ = true;
    const quint64 serial = ++importSerial_;
    refresh();
    store_->importExport(*pick.path, [self = QPointer<ListeningReportView>(this), serial] {
        if (!self || self->importSerial_ != serial) return;
        self->importTask_ = false;
        self->refresh();
    });
}

void ListeningReportView::cancelImport()
{
    if (importTask_) store_->cancelImport();
}

void ListeningReportView::askToClear()
{
    if (confirmingClear_) return;
    confirmingClear_ = true;
    dialogs_->confirmClear(this, [self = QPointer<ListeningReportView>(this)](bool confirmed) {
        if (!self) return;
        self->confirmingClear_ = false;
        if (confirmed) self->clearReport();
    });
}

void ListeningReportView::clearReport()
{
    if (store_->clear()) {
        localError_ = L("清除失败，请重试。");
        refresh();
    }
}

void ListeningReportView::dismissErrors()
{
    localError_.reset();
    store_->dismissError();
    refresh();
}

void ListeningReportView::syncAlert()
{
    const std::optional<QString> message = pageState().alertMessage;
    if (!message || alertOpen_) return;
    alertOpen_ = true;
    dialogs_->showAlert(this, *message, [self = QPointer<ListeningReportView>(this)] {
        if (!self) return;
        self->alertOpen_ = false;
        self->dismissErrors();
    });
}

void ListeningReportView::showGuide()
{
    if (guide_) return;
    guide_ = new ListeningGuideSheet(this);
    guide_->open();
}

}  // namespace ui::listening
