#pragma once

#include "iphone/check/IPhoneReportPDF.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <optional>

class QPdfDocument;
class QPdfView;
class QPushButton;
class QStackedLayout;

namespace ui {

class TextLabel;

// What the preview shows for its state: the file once made, or whether the last try failed.
struct IPhoneReportPreviewModel {
    enum class Content { making, failed, ready };
    Content content = Content::making;
    bool exportVisible = false;  // "导出 PDF 报告", only with a file to hand on

    bool operator==(const IPhoneReportPreviewModel&) const = default;
};
IPhoneReportPreviewModel iphoneReportPreviewModel(const std::optional<QString>& url, bool error);

// Shows the pages of one PDF file, scaled to the view's width. The file is loaded again only when the
// path changes.
class PDFReportDocument : public QWidget {
    Q_OBJECT
public:
    explicit PDFReportDocument(QWidget* parent = nullptr);
    ~PDFReportDocument() override;
    void setUrl(const QString& path);
    QString url() const { return shown_; }
    QPdfDocument* document() const { return document_; }
    QPdfView* view() const { return view_; }

private:
    QPdfDocument* document_;
    QPdfView* view_;
    QString shown_;
};

// The window that makes the iPhone report, shows it and lets the user save a copy. The file is made
// on the UI thread once the window is shown; a failure offers "重试".
class IPhoneReportPDFPreview : public QDialog {
    Q_OBJECT
public:
    // Asks where to save the copy; `done` gets the path ("" when cancelled).
    using ChooseSavePath = std::function<void(QWidget* parent, const QString& suggestedName, std::function<void(QString)> done)>;

    explicit IPhoneReportPDFPreview(iphone::IPhoneReportPDF::Request request, QWidget* parent = nullptr,
                                    QString folder = iphone::IPhoneReportPDF::defaultFolder(),
                                    ChooseSavePath chooseSavePath = {});

    // Opens a preview window-modal over `parent`; it deletes itself when closed.
    static IPhoneReportPDFPreview* open(iphone::IPhoneReportPDF::Request request, QWidget* parent);

    // Makes the file and shows the result.
    void generate();

    const iphone::IPhoneReportPDF::Request& request() const { return request_; }
    const std::optional<QString>& url() const { return url_; }
    bool error() const { return error_; }
    PDFReportDocument* documentView() const { return document_; }

signals:
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void exportCopy();

    iphone::IPhoneReportPDF::Request request_;
    QString folder_;
    ChooseSavePath chooseSavePath_;
    std::optional<QString> url_;
    bool error_ = false;
    bool started_ = false;

    QStackedLayout* content_ = nullptr;
    QWidget* making_ = nullptr;
    QWidget* failed_ = nullptr;
    PDFReportDocument* document_ = nullptr;
    QPushButton* export_ = nullptr;
};

}  // namespace ui
