#pragma once

#include "iphone/check/IPhoneCheckArchive.h"
#include "ui/iphone/IPhoneCheckArchiveModel.h"
#include "ui/iphone/ReportPreview.h"

#include <QDialog>
#include <QPointer>
#include <optional>

class QComboBox;
class QListWidget;
class QStackedWidget;
class QVBoxLayout;

namespace ui {

class TextLabel;

// The saved checks: the list on the left, the selected record's report (or a comparison with a second
// record) on the right, renaming, deleting and the PDF preview. Every change goes to the archive; the
// window keeps only what it points at and which dialog is open.
class IPhoneCheckArchiveView : public QDialog {
    Q_OBJECT
public:
    IPhoneCheckArchiveView(iphone::IPhoneCheckArchive& archive, OpenReportPreview preview, QWidget* parent = nullptr);

    const iphonecheck::ArchiveSelection& selection() const { return selection_; }
    const iphonecheck::ArchiveWindowModel& model() const { return model_; }
    const std::optional<iphone::IPhoneCheckArchiveRecord>& renaming() const { return renaming_; }
    const std::optional<iphone::IPhoneCheckArchiveRecord>& deleting() const { return deleting_; }

    // The list's and the picker's choices.
    void selectRecord(const std::optional<QUuid>& id);
    void setComparison(const std::optional<QUuid>& id);
    // "重命名档案": the dialog starts from the record's current label.
    void startRename();
    void confirmRename(const QString& label);
    // "删除": asks first.
    void startDelete();
    void confirmDelete();
    // "预览 PDF 报告": the detail's report as it stands now.
    void previewReport();

    QSize sizeHint() const override { return {790, 620}; }

private:
    void archiveChanged();
    void refresh();
    void rebuildList();
    void showSelectionInList();
    void rebuildDetail();
    QWidget* makeDetail(const iphonecheck::ArchiveDetail& detail);

    iphone::IPhoneCheckArchive& archive_;
    OpenReportPreview preview_;
    iphonecheck::ArchiveSelection selection_;
    iphonecheck::ArchiveWindowModel model_;
    QList<QUuid> ids_;
    std::optional<iphone::IPhoneCheckArchiveRecord> renaming_;
    std::optional<iphone::IPhoneCheckArchiveRecord> deleting_;

    QWidget* errorBand_ = nullptr;
    TextLabel* errorText_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* emptyView_ = nullptr;
    QWidget* split_ = nullptr;
    QListWidget* list_ = nullptr;
    QStackedWidget* detailArea_ = nullptr;
    QWidget* nothingSelected_ = nullptr;
    QPointer<QWidget> detail_;
};

}  // namespace ui
