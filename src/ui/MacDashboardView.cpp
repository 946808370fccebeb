#include "ui/MacDashboardView.h"

#include "monitor/MacMonitor.h"
#include "platform/Text.h"
#include "ui/DashboardTabs.h"
#include "ui/SegmentedControl.h"
#include "ui/WindowPlace.h"
#include "ui/health/HealthCheckBanner.h"
#include "ui/WindowVisibility.h"
#include "ui/kit/ScrollPage.h"

#include <QDialog>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace ui {

namespace {

QWidget* blackWidget(QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::black);
    w->setPalette(p);
    return w;
}

QScrollArea* scrollPage(QWidget* parent, QWidget* content)
{
    auto* scroll = new ScrollPage(parent);
    scroll->setContent(content);
    return scroll;
}

}  // namespace

MacDashboardView::MacDashboardView(MacMonitor& monitor, Commands commands, QWidget* parent)
    : QMainWindow(parent),
      monitor_(monitor),
      pages_(std::move(commands.pages)),
      fillHealthCheck_(std::move(commands.fillHealthCheck)),
      lastRequest_(monitor.openDashboardRequest())
{
    setObjectName(QStringLiteral("dashboard"));
    setWindowTitle(L("霁岩"));
    setMinimumSize(780, 560);
    resize(860, 720);
    setAttribute(Qt::WA_DeleteOnClose, false);

    QStringList titles;
    for (const auto& item : dashboard::commandItems) titles << L(item.title);
    picker_ = new SegmentedControl(titles, this);
    picker_->setAccessibleName(L("视图"));
    connect(picker_, &SegmentedControl::picked, this, [this](int index) {
        if (index >= 0 && index < int(dashboard::commandItems.size()))
            monitor_.setDashboardTab(dashboard::commandItems[size_t(index)].tab);
    });

    auto* toolbar = new QToolBar(this);
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->toggleViewAction()->setVisible(false);
    auto spacer = [this] {
        auto* s = new QWidget(this);
        s->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return s;
    };
    toolbar->addWidget(spacer());
    toolbar->addWidget(picker_);
    toolbar->addWidget(spacer());
    addToolBar(Qt::TopToolBarArea, toolbar);

    pageHost_ = blackWidget(this);
    auto* layout = new QVBoxLayout(pageHost_);
    layout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(pageHost_);

    buildMenus(commands);

    connect(&monitor_, &MacMonitor::changed, this, [this](quint64 fields) {
        if (fields & MacMonitor::Field::dashboardTab) showTab();
        if (fields & MacMonitor::Field::showingHealthCheck) syncHealthCheckSheet();
        if (fields & MacMonitor::Field::openDashboardRequest) {
            const long long request = monitor_.openDashboardRequest();
            if (request != lastRequest_) {
                lastRequest_ = request;
                scrollHistoryToTop();
            }
        }
    });
    showTab();
    syncHealthCheckSheet();

    // Closing, hiding or minimising the window ends its page (and whatever the page polls) at once.
    visibility_ = new WindowVisibility({}, std::make_unique<QtHideTimer>(), this);
    connect(visibility_, &WindowVisibility::visibleChanged, this, &MacDashboardView::setWindowVisible);
    visibility_->attach(this);
}

MacDashboardView::~MacDashboardView()
{
    // The window's own teardown hides it; the half-destroyed view must not hear of that.
    delete visibility_;
}

void MacDashboardView::buildMenus(const Commands& commands)
{
    QMenu* appMenu = menuBar()->addMenu(L("霁岩"));
    QAction* update = appMenu->addAction(L("检查更新…"));
    connect(update, &QAction::triggered, this, [action = commands.checkForUpdates] {
        if (action) action();
    });
    QAction* preferences = appMenu->addAction(L("设置…"));
    preferences->setObjectName(QStringLiteral("openSettings"));
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(preferences, &QAction::triggered, this, [action = commands.openSettings] {
        if (action) action();
    });

    QMenu* viewMenu = menuBar()->addMenu(L("显示"));
    for (const auto& item : dashboard::commandItems) {
        QAction* a = viewMenu->addAction(L(item.title));
        a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + (item.key - '0'))));
        a->setShortcutContext(Qt::ApplicationShortcut);
        a->setObjectName(QStringLiteral("tab-%1").arg(QChar(item.key)));
        const DashboardTab tab = item.tab;
        connect(a, &QAction::triggered, this, [this, tab] {
            if (monitor_.dashboardTab() != tab) monitor_.setDashboardTab(tab);
            bringForward();
        });
    }
    viewMenu->addSeparator();
}

void MacDashboardView::bringForward()
{
    show();
    // showNormal() would also drop a maximised or full-screen state that the window had when minimised.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void MacDashboardView::setWindowVisible(bool visible)
{
    if (windowVisible_ == visible) return;
    windowVisible_ = visible;
    showTab();
}

void MacDashboardView::showTab()
{
    const DashboardTab tab = monitor_.dashboardTab();
    picker_->setCurrentIndex(dashboard::displayIndex(tab));
    if (page_ && shownTab_ == tab && windowVisible_) return;
    if (!page_ && !windowVisible_) return;
    if (page_) {
        pageHost_->layout()->removeWidget(page_);
        delete page_;
    }
    shownTab_ = tab;
    page_ = windowVisible_ ? makePage(tab) : nullptr;
    if (page_) pageHost_->layout()->addWidget(page_);
}

QWidget* MacDashboardView::makePage(DashboardTab tab)
{
    const auto factory = pages_.find(tab);
    QWidget* content = factory != pages_.end() && factory->second ? factory->second(nullptr) : blackWidget(nullptr);
    content->setObjectName(QStringLiteral("page-%1").arg(dashboard::displayIndex(tab) + 1));
    switch (tab) {
    case DashboardTab::live: {
        // The health-check banner above the live readings, as one plain button.
        QWidget* live = blackWidget(nullptr);
        live->setObjectName(QStringLiteral("livePage"));
        auto* layout = new QVBoxLayout(live);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* banner = new HealthCheckBanner(live);
        connect(banner, &QAbstractButton::clicked, this, &MacDashboardView::openHealthCheck);
        auto* bannerRow = new QVBoxLayout;
        bannerRow->setContentsMargins(20, 20, 20, 0);
        bannerRow->addWidget(banner);
        layout->addLayout(bannerRow);
        layout->addWidget(content, 1);
        return scrollPage(pageHost_, live);
    }
    case DashboardTab::history: {
        QScrollArea* scroll = scrollPage(pageHost_, content);
        historyScroll_ = scroll;
        return scroll;
    }
    default:
        content->setParent(pageHost_);
        return content;
    }
}

void MacDashboardView::openHealthCheck()
{
    if (!monitor_.showingHealthCheck()) monitor_.setShowingHealthCheck(true);
}

void MacDashboardView::scrollHistoryToTop()
{
    if (!page_ || shownTab_ != DashboardTab::history || !historyScroll_) return;
    if (!monitor_.historyEventID()) return;
    historyScroll_->verticalScrollBar()->setValue(0);
}

void MacDashboardView::syncHealthCheckSheet()
{
    if (!monitor_.showingHealthCheck()) {
        if (healthSheet_) healthSheet_->close();
        return;
    }
    if (healthSheet_) return;
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("healthCheck"));
    sheet->setWindowTitle(L("一键体检"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setMinimumSize(520, 640);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    if (fillHealthCheck_) {
        fillHealthCheck_(sheet);
    } else {
        auto* layout = new QVBoxLayout(sheet);
        layout->addStretch();
        auto* done = new QPushButton(L("完成"), sheet);
        layout->addWidget(done, 0, Qt::AlignHCenter);
        connect(done, &QPushButton::clicked, sheet, &QDialog::accept);
    }
    // Its page scrolls: on a screen too short for its minimum height it is made shorter, not cut off.
    new WorkAreaKeeper(sheet, WorkAreaKeeper::MinimumHeight::yields);
    // The closed sheet is deleted later; forget it now so that an immediate new request opens a new one.
    connect(sheet, &QDialog::finished, this, [this] {
        healthSheet_ = nullptr;
        monitor_.setShowingHealthCheck(false);
    });
    healthSheet_ = sheet;
    sheet->open();
}

}  // namespace ui
