#include "ui/iphone/IPhoneReportPDFPreview.h"

#include "platform/StoredFile.h"
#include "platform/Text.h"
#include "platform/Xdg.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/WindowPlace.h"
#include "ui/cards/CardWidgets.h"
#include "ui/kit/Confirmation.h"
#include "ui/kit/OpenFileDialog.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/Spinner.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPdfDocument>
#include <QPdfPageRenderer>
#include <QPdfView>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

namespace {

using iphone::IPhoneReportPDF::Request;

// A report is a few pages; anything far larger is not the file we made.
constexpr qint64 exportLimit = 64 * 1024 * 1024;

QPushButton* makeButton(const QString& text, bool prominent, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFont(textFont(TextStyle::body));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(prominent ? QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:6px;padding:5px 14px;}")
                                     .arg(color(Palette::blue).name())
                               : QStringLiteral("QPushButton{background:#3a3a3c;color:#e6e6e6;border:none;border-radius:6px;padding:5px 14px;}"));
    return b;
}

QLabel* symbolLabel(const QString& name, int size, const QColor& tint, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(symbolPixmap(name, size, tint, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

void chooseSavePathWithDialog(QWidget* parent, const QString& suggestedName, std::function<void(QString)> done)
{
    savePdfDialog(parent, L("导出 PDF 报告"), QDir::home().filePath(suggestedName), std::move(done));
}

}  // namespace

IPhoneReportPreviewModel iphoneReportPreviewModel(const std::optional<QString>& url, bool error)
{
    using Content = IPhoneReportPreviewModel::Content;
    if (url) return {Content::ready, true};
    return {error ? Content::failed : Content::making, false};
}

PDFReportDocument::PDFReportDocument(QWidget* parent)
    : QWidget(parent), document_(new QPdfDocument(this)), view_(new QPdfView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setPageMode(QPdfView::PageMode::MultiPage);
    view_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view_->setDocument(document_);
}

PDFReportDocument::~PDFReportDocument()
{
    // The view renders on a thread of its own that Qt stops but never frees; going back to rendering
    // on this thread frees it.
    if (auto* renderer = view_->findChild<QPdfPageRenderer*>()) renderer->setRenderMode(QPdfPageRenderer::RenderMode::SingleThreaded);
}

void PDFReportDocument::setUrl(const QString& path)
{
    if (!shown_.isEmpty() && shown_ == path) return;
    shown_ = path;
    // A file that can't be opened leaves the view empty.
    document_->close();
    if (!path.isEmpty()) document_->load(path);
}

IPhoneReportPDFPreview::IPhoneReportPDFPreview(Request request, QWidget* parent, QString folder, ChooseSavePath chooseSavePath)
    : QDialog(parent),
      request_(std::move(request)),
      folder_(std::move(folder)),
      chooseSavePath_(chooseSavePath ? std::move(chooseSavePath) : ChooseSavePath(chooseSavePathWithDialog))
{
    setWindowTitle(L("预览 PDF 报告"));
    setMinimumSize(580, 540);
    resize(700, 700);
    new WorkAreaKeeper(this);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colors::windowBackground);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* heading = new QWidget(this);
    auto* headingColumn = new QVBoxLayout(heading);
    headingColumn->setContentsMargins(16, 16, 16, 16);
    headingColumn->setSpacing(6);
    headingColumn->addWidget(new TextLabel(L("预览 PDF 报告"), textFont(TextStyle::title2, QFont::DemiBold), colors::primaryText, heading));
    auto* hiddenRow = new QHBoxLayout;
    hiddenRow->setSpacing(6);
    const QFont callout = textFont(TextStyle::callout);
    hiddenRow->addWidget(symbolLabel(QStringLiteral("eye.slash"), int(lineHeight(callout) * 0.8), colors::secondaryText, heading));
    hiddenRow->addWidget(new TextLabel(L("档案名称和管理机构名称已隐藏。"), callout, colors::secondaryText, heading));
    hiddenRow->addStretch(1);
    headingColumn->addLayout(hiddenRow);
    layout->addWidget(heading);
    layout->addWidget(cards::makeDivider(1.0, this));

    auto* content = new QWidget(this);
    content_ = new QStackedLayout(content);

    making_ = new QWidget(content);
    auto* makingLayout = new QVBoxLayout(making_);
    makingLayout->addWidget(new Spinner(28, making_), 0, Qt::AlignCenter);
    content_->addWidget(making_);

    failed_ = new QWidget(content);
    auto* failedColumn = new QVBoxLayout(failed_);
    failedColumn->setSpacing(10);
    failedColumn->addStretch(1);
    failedColumn->addWidget(symbolLabel(QStringLiteral("exclamationmark.circle"), 40, colors::secondaryText, failed_), 0, Qt::AlignHCenter);
    failedColumn->addWidget(new TextLabel(L("报告生成失败，请重试。"), textFont(TextStyle::title3, QFont::DemiBold), colors::primaryText, failed_),
                            0, Qt::AlignHCenter);
    auto* retry = makeButton(L("重试"), false, failed_);
    retry->setObjectName(QStringLiteral("retry"));
    failedColumn->addSpacing(4);
    failedColumn->addWidget(retry, 0, Qt::AlignHCenter);
    failedColumn->addStretch(1);
    content_->addWidget(failed_);

    document_ = new PDFReportDocument(content);
    content_->addWidget(document_);
    layout->addWidget(content, 1);
    layout->addWidget(cards::makeDivider(1.0, this));

    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(14, 14, 14, 14);
    auto* done = makeButton(L("完成"), false, bar);
    done->setObjectName(QStringLiteral("done"));
    done->setAutoDefault(false);
    barRow->addWidget(done, 0, Qt::AlignVCenter);
    barRow->addStretch(1);
    export_ = makeButton(L("导出 PDF 报告"), true, bar);
    export_->setObjectName(QStringLiteral("export"));
    export_->setAutoDefault(false);
    export_->setIcon(symbolIcon(QStringLiteral("square.and.arrow.up"), Qt::white));
    barRow->addWidget(export_, 0, Qt::AlignVCenter);
    layout->addWidget(bar);

    // Escape rejects the dialog, which is what "完成" does.
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
    connect(retry, &QPushButton::clicked, this, &IPhoneReportPDFPreview::generate);
    connect(export_, &QPushButton::clicked, this, &IPhoneReportPDFPreview::exportCopy);
    refresh();
}

IPhoneReportPDFPreview* IPhoneReportPDFPreview::open(Request request, QWidget* parent)
{
    auto* preview = new IPhoneReportPDFPreview(std::move(request), parent);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    preview->QDialog::open();
    return preview;
}

void IPhoneReportPDFPreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (started_) return;
    started_ = true;
    // After the first paint, so the window appears at once with its progress indicator.
    QTimer::singleShot(0, this, &IPhoneReportPDFPreview::generate);
}

void IPhoneReportPDFPreview::generate()
{
    started_ = true;
    const auto made = iphone::IPhoneReportPDF::makeFile(request_, folder_);
    if (made.ok()) {
        url_ = made.value();
        error_ = false;
    } else {
        url_.reset();
        error_ = true;
    }
    refresh();
    emit stateChanged();
}

void IPhoneReportPDFPreview::refresh()
{
    using Content = IPhoneReportPreviewModel::Content;
    const IPhoneReportPreviewModel model = iphoneReportPreviewModel(url_, error_);
    switch (model.content) {
    case Content::making: content_->setCurrentWidget(making_); break;
    case Content::failed: content_->setCurrentWidget(failed_); break;
    case Content::ready:
        document_->setUrl(*url_);
        content_->setCurrentWidget(document_);
        break;
    }
    export_->setVisible(model.exportVisible);
}

void IPhoneReportPDFPreview::exportCopy()
{
    if (!url_) return;
    const QString source = *url_;
    // The copy is offered under the name of the file the report was handed on as.
    chooseSavePath_(this, QFileInfo(source).fileName(), [self = QPointer<IPhoneReportPDFPreview>(this), source](QString path) {
        if (!self || path.isEmpty()) return;
        QByteArray bytes;
        const bool ok = platform::readStoredFile(source, exportLimit, bytes) == platform::StoredRead::read &&
                        platform::writeChosenFileAtomically(path, bytes);
        if (ok) return;
        alert(self, L("无法保存 PDF 报告，请重试。"), {}, L("确定"), {})->setObjectName(QStringLiteral("exportFailed"));
    });
}

}  // namespace ui
