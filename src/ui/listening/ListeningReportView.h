#pragma once

#include "listening/ListeningReportStore.h"
#include "ui/listening/ListeningDialogs.h"
#include "ui/listening/ListeningPageModel.h"

#include <QDialog>
#include <QPointer>
#include "ui/kit/ScrollPage.h"
#include <memory>
#include <optional>

class QAbstractButton;
class QAction;

class QBoxLayout;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace ui {
class TextLabel;
}

namespace ui::listening {

class ListeningChart;


// The "耳机聆听" tab: imports a Health export, shows the listening report kept on this computer (total,
// earliest record, average level, the daily chart and the headphones) and clears it. It owns its
// store: the dashboard drops the tab when it stops showing it, which stops a running import; a tab
// shown again reads the saved report anew.
class ListeningReportView : public ScrollPage {
    Q_OBJECT
public:
    // `store` null: a store in the default folder. The view takes the store over.
    explicit ListeningReportView(std::shared_ptr<ListeningDialogs> dialogs,
                                 ::listening::ListeningReportStore* store = nullptr, QWidget* parent = nullptr);
    ~ListeningReportView() override;

    void chooseFile();
    void handlePickedFile(const ListeningDialogs::Pick& pick);
    void cancelImport();
    void askToClear();
    void clearReport();
    void dismissErrors();
    void showGuide();
    void toggleDevice(int index);
    void setSelectedDevice(std::optional<int> index);

    ::listening::ListeningReportStore& store() const { return *store_; }
    bool importTask() const { return importTask_; }
    bool showingFiles() const { return showingFiles_; }
    bool showingGuide() const { return guide_ != nullptr; }
    bool confirmingClear() const { return confirmingClear_; }
    const std::optional<QString>& localError() const { return localError_; }
    std::optional<int> selectedDevice() const { return selectedDevice_; }
    PageState pageState() const;
    ListeningChart* chart() const { return chart_; }
    bool sideBySide() const { return sideBySide_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildBanner(QWidget* parent);
    QWidget* buildLoading(QWidget* parent);
    QWidget* buildEmpty(QWidget* parent);
    QWidget* buildReport(QWidget* parent);
    void refresh();
    void reportChanged();
    void showReport();
    void arrange();
    void syncAlert();

    std::shared_ptr<ListeningDialogs> dialogs_;
    ::listening::ListeningReportStore* store_;
    bool importTask_ = false;
    quint64 importSerial_ = 0;
    bool showingFiles_ = false;
    bool confirmingClear_ = false;
    bool alertOpen_ = false;
    std::optional<QString> localError_;
    std::optional<int> selectedDevice_;
    std::optional<Date> shownImportedAt_;
    bool sideBySide_ = false;

    QWidget* column_ = nullptr;
    QWidget* header_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QWidget* banner_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* empty_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QWidget* report_ = nullptr;
    QAbstractButton* filter_ = nullptr;
    TextLabel* filterTitle_ = nullptr;
    QMenu* filterMenu_ = nullptr;
    TextLabel* total_ = nullptr;
    TextLabel* firstRecord_ = nullptr;
    TextLabel* averageLevel_ = nullptr;
    QBoxLayout* stats_ = nullptr;
    QWidget* statsBox_ = nullptr;
    QBoxLayout* arrangement_ = nullptr;
    ListeningChart* chart_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QPointer<QDialog> guide_;
};

}  // namespace ui::listening
