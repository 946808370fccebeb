#pragma once

#include "iphone/check/IPhoneCheckArchive.h"
#include "iphone/check/IPhoneCheckSnapshot.h"
#include "iphone/link/IPhoneInspector.h"
#include "ui/iphone/IPhoneCheckArchiveView.h"
#include "ui/iphone/ReportPreview.h"

#include <QImage>
#include <QPointer>
#include "ui/kit/ScrollPage.h"
#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace ui {

class TextLabel;

// The "iPhone 检测" tab: the connection guide, the reading spinner, the failure, or the report with
// its actions (save to the archive, share picture, PDF preview). While it is on screen it runs the
// inspector's polling; the inspector and the archive outlive it, its own state does not.
class IPhoneCheckView : public ScrollPage {
    Q_OBJECT
public:
    // Asks where to save the share picture, starting at `suggested`; empty when the user cancels.
    using ChooseImagePath = std::function<QString(QWidget* parent, const QString& suggested)>;

    IPhoneCheckView(iphone::IPhoneInspector& inspector, iphone::IPhoneCheckArchive& archive, OpenReportPreview preview,
                    QWidget* parent = nullptr);
    ~IPhoneCheckView() override;

    void setChooseImagePath(ChooseImagePath choose) { chooseImagePath_ = std::move(choose); }

    // "重新读取": forgets the phone on screen and reads again, unless a poll is running.
    void reread();
    // A record of the archive holds the report on screen.
    bool isSaved() const;
    // "保存到档案": opens the save dialog with an empty name.
    void startSave();
    // The dialog's "保存".
    void confirmSave(const QString& label);
    // "预览 PDF 报告": the report on screen on its own.
    void previewPDF();
    // "有线验机档案".
    void openArchive();
    // The share picture of the report on screen, unless it is drawn already.
    void renderShareImage();
    // "拷贝图片" and "保存图片…" of the share button.
    void copyShareImage();
    bool saveShareImage();

    const std::optional<iphone::IPhoneCheckSnapshot>& pendingSave() const { return pendingSave_; }
    const QImage& shareImage() const { return shareImage_; }
    const std::optional<Date>& shareImageDate() const { return shareImageDate_; }
    IPhoneCheckArchiveView* archiveWindow() const { return archiveWindow_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void stateChanged();
    void rebuildPane();
    void refreshArchive();
    void refreshShare();
    const iphone::IPhoneReport* report() const;
    QWidget* makeReadyPane(const iphone::IPhoneReport& report);

    // The dashboard may let go of the inspector before its page goes.
    QPointer<iphone::IPhoneInspector> inspector_;
    iphone::IPhoneCheckArchive& archive_;
    OpenReportPreview preview_;
    ChooseImagePath chooseImagePath_;
    std::optional<iphone::IPhoneInspector::State> shownState_;
    std::optional<iphone::IPhoneCheckSnapshot> pendingSave_;
    QImage shareImage_;
    std::optional<Date> shareImageDate_;
    QPointer<IPhoneCheckArchiveView> archiveWindow_;
    quint64 renderTicket_ = 0;

    QVBoxLayout* column_ = nullptr;
    QWidget* archiveError_ = nullptr;
    TextLabel* archiveErrorText_ = nullptr;
    QPointer<QWidget> pane_;
    QPointer<QPushButton> saveButton_;
    QPointer<QPushButton> shareButton_;
};

}  // namespace ui
