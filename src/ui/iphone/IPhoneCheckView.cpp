#include "ui/iphone/IPhoneCheckView.h"

#include "platform/Text.h"
#include "ui/iphone/IPhoneCheckArchiveView.h"
#include "ui/iphone/IPhoneCheckWidgets.h"
#include "ui/iphone/IPhoneReportContent.h"
#include "ui/kit/Confirmation.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Paragraph.h"
#include "ui/kit/ReservedWidth.h"
#include "ui/kit/SaveImage.h"
#include "ui/kit/Spinner.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

using iphone::IPhoneInspector;
using iphone::IPhoneReport;
using namespace iphonecheck;

namespace {

constexpr int maxColumnWidth = 860;
constexpr int guideWidth = 520;

TextLabel* text(const QString& value, TextStyle style, const QColor& color, QWidget* parent, bool wrap = false)
{
    auto* label = new TextLabel(value, style, parent);
    if (color.isValid()) label->setColor(color);
    label->setWordWrap(wrap);
    return label;
}

// The guide's steps sit on a faint rounded plate.
class StepsPlate : public QWidget {
public:
    explicit StepsPlate(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        p.fillPath(path, colors::white(0.06));
    }
};

// A step's number in a small blue disc.
class StepNumber : public QWidget {
public:
    StepNumber(int number, QWidget* parent) : QWidget(parent), number_(number) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color(Palette::blue, 0.25));
        p.drawEllipse(QRectF(rect()));
        p.setPen(colors::primaryText);
        p.setFont(textFont(TextStyle::caption, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, QString::number(number_));
    }

private:
    int number_;
};

// As wide as the space allows up to its own maximum, in the middle.
QHBoxLayout* centred(QWidget* widget)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addStretch(1);
    row->addWidget(widget, 1000);
    row->addStretch(1);
    return row;
}

QWidget* makeGuide(const QString& title, const std::optional<QString>& message, QWidget* parent)
{
    auto* guide = new QWidget(parent);
    guide->setObjectName(QStringLiteral("cabledCheck.guide"));
    auto* layout = new QVBoxLayout(guide);
    layout->setContentsMargins(0, 60, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(new SymbolImage(QStringLiteral("cable.connector"), 48, color(Palette::blue), guide), 0, Qt::AlignHCenter);
    auto* heading = text(title, TextStyle::title2, colors::primaryText, guide, true);
    heading->setTextStyle(TextStyle::title2, QFont::DemiBold);
    heading->setAlignment(Qt::AlignHCenter);
    heading->setObjectName(QStringLiteral("cabledCheck.guideTitle"));
    layout->addWidget(heading);
    if (message) {
        // The sentence may be the device's own words: it breaks anywhere, even inside an endless word.
        auto* note = new Paragraph(*message, textFont(TextStyle::body), colors::systemOrange, guide);
        note->setAlignment(Qt::AlignHCenter);
        note->setMaximumWidth(guideWidth);
        note->setObjectName(QStringLiteral("cabledCheck.guideMessage"));
        layout->addLayout(centred(note));
    }

    auto* plate = new StepsPlate(guide);
    plate->setObjectName(QStringLiteral("cabledCheck.steps"));
    plate->setMaximumWidth(guideWidth);
    auto* steps = new QVBoxLayout(plate);
    steps->setContentsMargins(18, 18, 18, 18);
    steps->setSpacing(10);
    const char* texts[] = {
        "用数据线连接（只用 Wi‑Fi 连着读不到）",
        "解锁 iPhone",
        "第一次连接时，在 iPhone 上点「信任」并输入锁屏密码，系统的 usbmuxd 服务随即与这台电脑配对。没有弹出的话，确认已安装 usbmuxd，拔下数据线重新连接，再按提示操作",
    };
    for (int i = 0; i < 3; ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new StepNumber(i + 1, plate), 0, Qt::AlignTop);
        row->addWidget(text(L(texts[i]), TextStyle::callout, colors::primaryText, plate, true), 1);
        steps->addLayout(row);
    }
    layout->addLayout(centred(plate));

    auto* footnote = new Paragraph(L("可以查看电池健康度和循环次数、闪存颗粒厂商、型号号码和销售地区（能看出是不是官方翻新机）。全程只读。"),
                                   textFont(TextStyle::footnote), colors::secondaryText, guide);
    footnote->setAlignment(Qt::AlignHCenter);
    footnote->setBalanced(true);
    footnote->setMaximumWidth(guideWidth);
    layout->addLayout(centred(footnote));
    return guide;
}

}  // namespace

IPhoneCheckView::IPhoneCheckView(IPhoneInspector& inspector, iphone::IPhoneCheckArchive& archive, OpenReportPreview preview,
                                 QWidget* parent)
    : ScrollPage(parent), inspector_(&inspector), archive_(archive), preview_(std::move(preview)), chooseImagePath_(chooseImageSavePath)
{
    setObjectName(QStringLiteral("cabledCheck"));

    auto* outer = new QWidget;
    auto* centre = new QHBoxLayout(outer);
    centre->setContentsMargins(20, 20, 20, 20);
    auto* columnWidget = new QWidget(outer);
    columnWidget->setMaximumWidth(maxColumnWidth);
    centre->addWidget(columnWidget);
    column_ = new QVBoxLayout(columnWidget);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(18);

    auto* topRow = new QHBoxLayout;
    topRow->addStretch(1);
    auto* archiveButton = makeButton(L("有线验机档案"), QStringLiteral("archivebox"), false, columnWidget);
    archiveButton->setObjectName(QStringLiteral("cabledCheck.archive"));
    archiveButton->setAccessibleName(QStringLiteral("cabledCheck.archive"));
    connect(archiveButton, &QPushButton::clicked, this, &IPhoneCheckView::openArchive);
    topRow->addWidget(archiveButton);
    column_->addLayout(topRow);

    archiveError_ = new QWidget(columnWidget);
    archiveError_->setObjectName(QStringLiteral("cabledCheck.archiveError"));
    auto* errorRow = new QHBoxLayout(archiveError_);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(6);
    archiveErrorText_ = text(QString(), TextStyle::body, colors::systemOrange, archiveError_, true);
    errorRow->addWidget(new SymbolImage(QStringLiteral("exclamationmark.circle"), textPixelSize(TextStyle::body), colors::systemOrange, archiveError_),
                        0, Qt::AlignTop);
    errorRow->addWidget(archiveErrorText_, 1);
    auto* retry = makeButton(L("重试"), false, archiveError_);
    retry->setObjectName(QStringLiteral("cabledCheck.archiveRetry"));
    connect(retry, &QPushButton::clicked, this, [this] { archive_.load(); });
    errorRow->addWidget(retry, 0, Qt::AlignTop);
    column_->addWidget(archiveError_);
    column_->addStretch(1);
    setContent(outer);

    connect(inspector_, &IPhoneInspector::stateChanged, this, &IPhoneCheckView::stateChanged);
    connect(&archive_, &iphone::IPhoneCheckArchive::errorChanged, this, &IPhoneCheckView::refreshArchive);
    connect(&archive_, &iphone::IPhoneCheckArchive::recordsChanged, this, &IPhoneCheckView::refreshArchive);
    refreshArchive();
    stateChanged();
}

IPhoneCheckView::~IPhoneCheckView()
{
    if (inspector_) inspector_->stop();
}

void IPhoneCheckView::showEvent(QShowEvent* event)
{
    ScrollPage::showEvent(event);
    if (inspector_) inspector_->start();
}

void IPhoneCheckView::hideEvent(QHideEvent* event)
{
    ScrollPage::hideEvent(event);
    if (inspector_) inspector_->stop();
}

const IPhoneReport* IPhoneCheckView::report() const
{
    if (!inspector_) return nullptr;
    const IPhoneInspector::State& state = inspector_->state();
    return state.kind == IPhoneInspector::State::Kind::ready ? &state.report : nullptr;
}

void IPhoneCheckView::stateChanged()
{
    // The inspector announces every assignment; the pane is rebuilt only when what it shows changed.
    if (!inspector_ || (shownState_ && *shownState_ == inspector_->state())) return;
    shownState_ = inspector_->state();
    rebuildPane();
}

void IPhoneCheckView::rebuildPane()
{
    if (pane_) {
        // Out of the tab at once; deleted later, as the call may come from one of its own buttons.
        column_->removeWidget(pane_);
        pane_->hide();
        pane_->setParent(nullptr);
        pane_->deleteLater();
    }
    QWidget* parent = column_->parentWidget();
    const IPhoneInspector::State state = *shownState_;
    switch (state.kind) {
    case IPhoneInspector::State::Kind::noDevice:
        pane_ = makeGuide(L("用数据线把 iPhone 连到这台 Mac"), std::nullopt, parent);
        break;
    case IPhoneInspector::State::Kind::reading: {
        auto* reading = new QWidget(parent);
        reading->setObjectName(QStringLiteral("cabledCheck.reading"));
        auto* layout = new QVBoxLayout(reading);
        layout->setContentsMargins(0, 120, 0, 0);
        layout->setSpacing(10);
        layout->addWidget(new Spinner(28, reading), 0, Qt::AlignHCenter);
        auto* label = text(L("正在读取 iPhone…"), TextStyle::body, colors::secondaryText, reading);
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
        pane_ = reading;
        break;
    }
    case IPhoneInspector::State::Kind::failed: {
        auto* failed = new QWidget(parent);
        failed->setObjectName(QStringLiteral("cabledCheck.failed"));
        auto* layout = new QVBoxLayout(failed);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(18);
        layout->addWidget(makeGuide(L("暂时读不到"), state.failure, failed));
        auto* again = makeButton(L("重新读取"), false, failed);
        again->setObjectName(QStringLiteral("cabledCheck.reread"));
        connect(again, &QPushButton::clicked, this, &IPhoneCheckView::reread);
        layout->addWidget(again, 0, Qt::AlignHCenter);
        pane_ = failed;
        break;
    }
    case IPhoneInspector::State::Kind::ready:
        pane_ = makeReadyPane(state.report);
        break;
    }
    column_->insertWidget(column_->count() - 1, pane_);
    pane_->show();
    refreshShare();
    if (report()) {
        // Drawn once the pane is on screen, so the report appears first.
        const quint64 ticket = ++renderTicket_;
        QTimer::singleShot(0, this, [this, ticket] {
            if (ticket == renderTicket_) renderShareImage();
        });
    }
}

QWidget* IPhoneCheckView::makeReadyPane(const IPhoneReport& report)
{
    auto* ready = new QWidget(column_->parentWidget());
    ready->setObjectName(QStringLiteral("cabledCheck.ready"));
    auto* layout = new QVBoxLayout(ready);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    auto* head = new QVBoxLayout;
    head->setSpacing(12);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* again = makeButton(L("重新读取"), false, ready);
    again->setObjectName(QStringLiteral("cabledCheck.reread"));
    connect(again, &QPushButton::clicked, this, &IPhoneCheckView::reread);
    buttons->addWidget(again);
    buttons->addStretch(1);
    auto* pdf = makeButton(L("预览 PDF 报告"), QStringLiteral("doc.text"), false, ready);
    pdf->setObjectName(QStringLiteral("cabledCheck.pdf"));
    connect(pdf, &QPushButton::clicked, this, &IPhoneCheckView::previewPDF);
    buttons->addWidget(pdf);
    auto* share = makeButton(L("分享报告图片"), QStringLiteral("photo"), false, ready);
    share->setObjectName(QStringLiteral("cabledCheck.share"));
    auto* menu = new QMenu(share);
    menu->addAction(L("拷贝图片"), this, &IPhoneCheckView::copyShareImage);
    menu->addAction(L("存储为图片…"), this, [this] { saveShareImage(); });
    share->setMenu(menu);
    share->setStyleSheet(share->styleSheet() + QStringLiteral("QPushButton::menu-indicator{image:none;width:0;}"));
    // The picture is drawn just after the report shows; the place it will take is kept from the
    // start, so the buttons beside it do not move under the pointer when it appears.
    QSizePolicy sharePolicy = share->sizePolicy();
    sharePolicy.setRetainSizeWhenHidden(true);
    share->setSizePolicy(sharePolicy);
    buttons->addWidget(share);
    shareButton_ = share;
    auto* save = makeButton(QString(), true, ready);
    save->setObjectName(QStringLiteral("cabledCheck.save"));
    connect(save, &QPushButton::clicked, this, &IPhoneCheckView::startSave);
    buttons->addWidget(save);
    saveButton_ = save;
    head->addLayout(buttons);
    head->addWidget(text(L("只读取，不改 iPhone 的设置和数据；不显示序列号、IMEI、手机号和 App 名称。"), TextStyle::caption,
                         colors::secondaryText, ready, true));
    layout->addLayout(head);
    layout->addWidget(new IPhoneReportContent(report, false, ready));
    refreshArchive();
    reserveWidthFor(save, {L("保存到档案"), L("已保存到档案")});
    return ready;
}

void IPhoneCheckView::refreshArchive()
{
    const auto& error = archive_.error();
    archiveError_->setVisible(error.has_value());
    archiveErrorText_->setText(error.value_or(QString()));
    if (!saveButton_) return;
    const bool saved = isSaved();
    saveButton_->setText(saved ? L("已保存到档案") : L("保存到档案"));
    saveButton_->setIcon(symbolIcon(saved ? QStringLiteral("checkmark") : QStringLiteral("archivebox"), Qt::white));
    saveButton_->setEnabled(!saved);
}

void IPhoneCheckView::refreshShare()
{
    if (!shareButton_) return;
    const IPhoneReport* shown = report();
    shareButton_->setVisible(shown && !shareImage_.isNull() && shareImageDate_ == shown->readAt);
}

bool IPhoneCheckView::isSaved() const
{
    const IPhoneReport* shown = report();
    if (!shown) return false;
    for (const auto& record : archive_.records())
        if (record.snapshot.date == shown->readAt) return true;
    return false;
}

void IPhoneCheckView::reread()
{
    if (!inspector_ || inspector_->checking()) return;
    inspector_->readAgain();
}

void IPhoneCheckView::startSave()
{
    const IPhoneReport* shown = report();
    if (!shown) return;
    pendingSave_ = iphone::IPhoneCheckSnapshot::fromReport(*shown);

    Confirmation ask{L("保存到档案"), L("检测摘要保存在这台 Mac，管理机构名称和原始日志不保存。"), L("保存")};
    ask.destructive = false;
    ask.field = L("档案名称（可选）");
    ConfirmationDialog* dialog = askForText(this, ask, [this](std::optional<QString> label) {
        if (label) confirmSave(*label);
        pendingSave_.reset();
    });
    dialog->setObjectName(QStringLiteral("cabledCheck.saveDialog"));
    dialog->field()->setObjectName(QStringLiteral("cabledCheck.saveField"));
    dialog->cancelButton()->setObjectName(QStringLiteral("cabledCheck.saveCancel"));
    dialog->actionButton()->setObjectName(QStringLiteral("cabledCheck.saveConfirm"));
}

void IPhoneCheckView::confirmSave(const QString& label)
{
    if (!pendingSave_) return;
    const iphone::IPhoneCheckSnapshot snapshot = *pendingSave_;
    pendingSave_.reset();
    archive_.add(snapshot, label);  // a failure shows as the archive's message
}

void IPhoneCheckView::previewPDF()
{
    const IPhoneReport* shown = report();
    if (!shown || !preview_) return;
    preview_(this, ReportPair{iphone::IPhoneCheckSnapshot::fromReport(*shown), std::nullopt});
}

void IPhoneCheckView::openArchive()
{
    if (archiveWindow_) {
        archiveWindow_->raise();
        return;
    }
    auto* window = new IPhoneCheckArchiveView(archive_, preview_, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    archiveWindow_ = window;
    window->open();
}

void IPhoneCheckView::renderShareImage()
{
    const IPhoneReport* shown = report();
    if (!shown) return;
    if (!shareImage_.isNull() && shareImageDate_ == shown->readAt) return;
    QImage image = renderIPhoneShareImage(*shown);
    if (image.isNull()) {
        shareImage_ = QImage();
        shareImageDate_.reset();
    } else {
        shareImage_ = std::move(image);
        shareImageDate_ = shown->readAt;
    }
    refreshShare();
}

void IPhoneCheckView::copyShareImage()
{
    const IPhoneReport* shown = report();
    if (!shown || shareImage_.isNull() || shareImageDate_ != shown->readAt) return;
    QApplication::clipboard()->setImage(shareImage_);
}

bool IPhoneCheckView::saveShareImage()
{
    const IPhoneReport* shown = report();
    if (!shown || shareImageDate_ != shown->readAt) return false;
    return saveImageAs(this, shareImage_, L("霁岩 iPhone 检测报告.png"), chooseImagePath_);
}

}  // namespace ui
