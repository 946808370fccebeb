#pragma once

#include "monitor/DashboardTab.h"

#include <QMainWindow>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <map>

class MacMonitor;
class QScrollArea;

namespace ui {

class SegmentedControl;
class WindowVisibility;

// The dashboard window "dashboard": a tab picker in the toolbar and the page of the monitor's
// current tab, rebuilt each time it is shown; a black page while the window can't be seen. Closing
// the window only hides it: sampling goes on and the window keeps its feature objects.
class MacDashboardView : public QMainWindow {
    Q_OBJECT
public:
    // Makes a tab's page content; the dashboard wraps the live and history pages in a scroll area.
    using PageFactory = std::function<QWidget*(QWidget* parent)>;
    struct Commands {
        std::function<void()> checkForUpdates;  // "检查更新…"
        std::function<void()> openSettings;     // "设置…"
        std::map<DashboardTab, PageFactory> pages;  // a tab without a factory shows an empty page
        std::function<void(QDialog* sheet)> fillHealthCheck;  // builds the health-check sheet's content
    };
    MacDashboardView(MacMonitor& monitor, Commands commands, QWidget* parent = nullptr);
    ~MacDashboardView() override;

    SegmentedControl* tabPicker() const { return picker_; }
    // The page now shown (rebuilt on every tab change); null while the page is black.
    QWidget* currentPage() const { return page_; }
    DashboardTab shownTab() const { return shownTab_; }

    // Shows the window in front of the others; a minimised one comes back as it was, maximised or full
    // screen included.
    void bringForward();

    // Whether the window can be seen; while it can't, every page is dropped for a black one.
    void setWindowVisible(bool visible);
    bool isWindowVisible() const { return windowVisible_; }

    QDialog* healthCheckSheet() const { return healthSheet_; }
    // The health-check banner's action: asks the monitor for the sheet.
    void openHealthCheck();
    // Tells whether the window can be seen; drives setWindowVisible.
    WindowVisibility* visibility() const { return visibility_; }

private:
    void buildMenus(const Commands& commands);
    void showTab();
    QWidget* makePage(DashboardTab tab);
    void syncHealthCheckSheet();
    void scrollHistoryToTop();

    MacMonitor& monitor_;
    std::map<DashboardTab, PageFactory> pages_;
    std::function<void(QDialog*)> fillHealthCheck_;
    SegmentedControl* picker_ = nullptr;
    WindowVisibility* visibility_ = nullptr;
    QWidget* pageHost_ = nullptr;
    QPointer<QWidget> page_;
    QPointer<QScrollArea> historyScroll_;
    QPointer<QDialog> healthSheet_;
    DashboardTab shownTab_ = DashboardTab::live;
    bool windowVisible_ = true;
    long long lastRequest_ = 0;
};

}  // namespace ui
