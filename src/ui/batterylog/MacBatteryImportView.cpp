/*
 * Builds the battery-log page's widgets once, then keeps them in step with the model. Changes to
 * importing or to the error message call refresh, which sets visibility, enabling and text from
 * batteryLogPage. Changes to the record or the comparison call rebuildCards, which recreates the
 * cards and then refreshes. Choosing a log and exporting go through the BatteryLogDialogs object;
 * its answers come back later to handlePickedFile and handleSavePath, each through a QPointer, so
 * a page destroyed meanwhile ignores them. The four flags record which dialog is awaited and
 * whether the last export failed.
 */
#include "ui/batterylog/MacBatteryImportView.h"

#include "batterylog/MacBatteryImport.h"
#include "monitor/Formatters.h"
#include "platform/Text.h"
#include "platform/Xdg.h"
#include "ui/kit/Kit.h"
#include "ui/kit/ReservedWidth.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

using namespace colors;

namespace {

// The content column never grows wider than this, however wide the window.
constexpr int maxColumnWidth = 900;

// Secondary-coloured, wrapping text for the notes under the page's parts.
TextLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new TextLabel(text, TextStyle::caption, parent);
    label->setColor(secondaryText);
    label->setWordWrap(true);
    return label;
}

QPushButton* button(const QString& text, bool prominent, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFont(textFont(TextStyle::body));
    b->setCursor(Qt::PointingHandCursor);
    // Both styles give a disabled look, which shows when a parent such as the choose row or the
    // result buttons is disabled.
    b->setStyleSheet(prominent
        ? QStringLiteral("QPushButton{background:#0a84ff;color:white;border:none;border-radius:6px;padding:5px 14px;}"
                         "QPushButton:disabled{background:#1c3d63;color:rgba(255,255,255,110);}")
        : QStringLiteral("QPushButton{background:#3a3a3c;color:#e6e6e6;border:none;border-radius:6px;padding:5px 14px;}"
                         "QPushButton:disabled{background:#2a2a2c;color:rgba(255,255,255,90);}"));
    return b;
}

}  // namespace

MacBatteryImportView::MacBatteryImportView(MacBatteryImport& model, std::shared_ptr<BatteryLogDialogs> dialogs, QWidget* parent)
    : ScrollPage(parent), model_(model), dialogs_(std::move(dialogs))
{

    // outer carries the margins and becomes the scroll content at the end of the constructor.
    auto* outer = new QWidget;
    auto* centre = new QHBoxLayout(outer);
    centre->setContentsMargins(24, 24, 24, 24);
    auto* column = new QWidget(outer);
    column->setMaximumWidth(maxColumnWidth);
    centre->addWidget(column);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    // Title and introduction.
    auto* title = new QWidget(column);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    const QFont titleFont = textFont(TextStyle::title2, QFont::Bold);
    titleRow->addWidget(new SymbolImage(QStringLiteral("iphone"), textPixelSize(TextStyle::title2), primaryText, title));
    titleRow->addWidget(new TextLabel(L("iPhone / iPad 电池分析"), titleFont, primaryText, title));
    titleRow->addStretch();
    layout->addWidget(title);
    auto* intro = new TextLabel(L("从分析日志查看电池健康与循环次数。数据来自日志记录时刻，不是实时 USB 检测，也不代表这台 Mac 的电池。"), TextStyle::body, column);
    intro->setColor(secondaryText);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    // Guide card.
    auto* guide = new MetricCard(L("导入分析日志"), QStringLiteral("doc.badge.plus"), color(Palette::green), column);
    guide->setObjectName(QStringLiteral("battery.guide"));
    guide->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);  // as tall as its content
    for (const char* step : {"1. 在 iPhone 或 iPad 打开「设置 → 隐私与安全性 → 分析与改进 → 分析数据」。",
                             "2. 将最新的 Analytics 或 log-aggregated 日志通过 AirDrop 或文件传到这台 Mac。",
                             "3. 选择日志文件，在本机读取电池数据。若没有日志，开启「共享 iPhone 分析」后通常需要等待一天；这会向 Apple 发送分析数据，可在取得日志后关闭。"}) {
        auto* label = new TextLabel(L(step), TextStyle::body, guide);
        label->setWordWrap(true);
        guide->addContent(label);
    }
    // The choose button, the spinner and the clear button share one widget, so refresh disables
    // all three with one call while importing.
    chooseRow_ = new QWidget(guide);
    auto* chooseLayout = new QHBoxLayout(chooseRow_);
    chooseLayout->setContentsMargins(0, 0, 0, 0);
    chooseLayout->setSpacing(10);
    auto* choose = button(L("选择分析日志…"), true, chooseRow_);
    choose->setObjectName(QStringLiteral("battery.choose"));
    connect(choose, &QPushButton::clicked, this, [this] { chooseLog(false); });
    chooseLayout->addWidget(choose);
    progress_ = new Spinner(18, chooseRow_);
    progress_->setObjectName(QStringLiteral("battery.progress"));
    chooseLayout->addWidget(progress_);
    clear_ = button(L("清除本次报告"), false, chooseRow_);
    clear_->setObjectName(QStringLiteral("battery.clear"));
    // The buttons only call the model; the page changes through the model's signals.
    connect(clear_, &QPushButton::clicked, this, [this] { model_.clear(); });
    chooseLayout->addWidget(clear_);
    chooseLayout->addStretch();
    guide->addContent(chooseRow_);
    layout->addWidget(guide);

    // Failure notice.
    notice_ = new QWidget(column);
    notice_->setObjectName(QStringLiteral("battery.notice"));
    auto* noticeLayout = new QVBoxLayout(notice_);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    noticeLayout->setSpacing(6);
    auto* noticeRow = new QHBoxLayout;
    noticeRow->setSpacing(6);
    noticeRow->addWidget(new SymbolImage(QStringLiteral("exclamationmark.triangle"), textPixelSize(TextStyle::body), systemOrange, notice_),
                         0, Qt::AlignTop);
    noticeText_ = new TextLabel(QString(), TextStyle::body, notice_);
    noticeText_->setColor(systemOrange);
    noticeText_->setWordWrap(true);
    noticeRow->addWidget(noticeText_, 1);
    noticeLayout->addLayout(noticeRow);
    // The caption sits inside notice_, so it can show only while the notice does.
    keptCaption_ = caption(L("导入未完成，下方仍是上一次成功读取的报告。"), notice_);
    keptCaption_->setObjectName(QStringLiteral("battery.kept"));
    noticeLayout->addWidget(keptCaption_);
    layout->addWidget(notice_);

    // Results.
    results_ = new QWidget(column);
    results_->setObjectName(QStringLiteral("battery.results"));
    auto* resultsLayout = new QVBoxLayout(results_);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultsLayout->setSpacing(18);
    // A bare layout, so rebuildCards can empty and refill it.
    cardsRow_ = new QHBoxLayout;
    cardsRow_->setSpacing(14);
    resultsLayout->addLayout(cardsRow_);
    resultButtons_ = new QWidget(results_);
    auto* buttons = new QHBoxLayout(resultButtons_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    compare_ = button(QString(), false, resultButtons_);
    compare_->setObjectName(QStringLiteral("battery.compare"));
    connect(compare_, &QPushButton::clicked, this, [this] { chooseLog(true); });
    // Both texts the button can show, taken from batteryLogPage with and without a comparison, are
    // passed so that the width kept covers either.
    reserveWidthFor(compare_, {batteryLogPage(false, true, false, {}).compareButtonText,
                               batteryLogPage(false, true, true, {}).compareButtonText});
    buttons->addWidget(compare_);
    removeComparison_ = button(L("移除对比日志"), false, resultButtons_);
    removeComparison_->setObjectName(QStringLiteral("battery.removeComparison"));
    connect(removeComparison_, &QPushButton::clicked, this, [this] { model_.removeComparison(); });
    buttons->addWidget(removeComparison_);
    buttons->addStretch();
    auto* exportButton = button(L("导出 PDF"), false, resultButtons_);
    exportButton->setObjectName(QStringLiteral("battery.export"));
    exportButton->setIcon(symbolIcon(QStringLiteral("square.and.arrow.down"), primaryText));
    connect(exportButton, &QPushButton::clicked, this, [this] { exportReport(); });
    buttons->addWidget(exportButton);
    resultsLayout->addWidget(resultButtons_);
    sameDevice_ = caption(L("请确认两份日志来自同一台设备，再比较电池变化。"), results_);
    sameDevice_->setObjectName(QStringLiteral("battery.sameDevice"));
    resultsLayout->addWidget(sameDevice_);
    resultsLayout->addWidget(caption(L("未提供的字段不会显示；日志数值仅供参考，不能据此判断设备是否更换过零件。"), results_));
    layout->addWidget(results_);

    auto* privacy = caption(L("只读你选择的文件，不上传、不复制原日志。报告仅保留在内存中，退出霁岩后清除；你的原文件保持不变。"), column);
    privacy->setObjectName(QStringLiteral("battery.privacy"));
    layout->addWidget(privacy);
    layout->addStretch();
    setContent(outer);

    // Importing and error changes alter only visibility and text, while record and comparison
    // changes need new cards. The first rebuildCards also runs refresh, which sets every part's
    // initial state.
    connect(&model_, &MacBatteryImport::isImportingChanged, this, &MacBatteryImportView::refresh);
    connect(&model_, &MacBatteryImport::errorMessageChanged, this, &MacBatteryImportView::refresh);
    connect(&model_, &MacBatteryImport::recordChanged, this, &MacBatteryImportView::rebuildCards);
    connect(&model_, &MacBatteryImport::comparisonChanged, this, &MacBatteryImportView::rebuildCards);
    rebuildCards();
}

void MacBatteryImportView::refresh()
{
    const BatteryLogPage page = batteryLogPage(model_);
    // Example: no record, no import and no error hide the spinner, the clear button, the notice
    // and the results, and enable the choose row.
    chooseRow_->setEnabled(page.chooseRowEnabled);
    progress_->setVisible(page.progressVisible);
    clear_->setVisible(page.clearVisible);
    notice_->setVisible(page.notice.has_value());
    noticeText_->setText(page.notice.value_or(QString()));
    // The notice text also serves as the accessible name, so screen readers announce the same
    // failure.
    noticeText_->setAccessibleName(page.notice.value_or(QString()));
    keptCaption_->setVisible(page.keptReportCaptionVisible);
    results_->setVisible(page.resultsVisible);
    compare_->setText(page.compareButtonText);
    removeComparison_->setVisible(page.removeComparisonVisible);
    resultButtons_->setEnabled(page.resultButtonsEnabled);
    sameDevice_->setVisible(page.sameDeviceCaptionVisible);
}

void MacBatteryImportView::rebuildCards()
{
    // Takes out cards and the trailing stretch alike; a stretch has no widget, and deleting the
    // null pointer does nothing.
    while (QLayoutItem* item = cardsRow_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const BatteryLogPage page = batteryLogPage(model_);
    // The page's first card title depends on whether a comparison is present.
    if (model_.record()) cardsRow_->addWidget(makeCard(batteryLogCard(page.firstCardTitle, *model_.record()), QStringLiteral("battery.card1")), 1, Qt::AlignTop);
    // A single card keeps the width of one of two, as the live tab's cards do: its values stay
    // near their labels on a wide window.
    if (model_.record() && model_.comparison())
        cardsRow_->addWidget(makeCard(batteryLogCard(L("日志 2"), *model_.comparison()), QStringLiteral("battery.card2")), 1, Qt::AlignTop);
    else if (model_.record())
        cardsRow_->addStretch(1);
    // Runs after the cards are in place, so the results area's visibility matches them.
    refresh();
}

QWidget* MacBatteryImportView::makeCard(const BatteryLogCardModel& model, const QString& name)
{
    // The card is made without a parent, and adding it to cardsRow_ gives it one. Its contents go
    // in order: the big value when present, one row per field, then the date caption.
    auto* card = new MetricCard(model.title, QStringLiteral("battery.75"), color(Palette::green));
    card->setObjectName(name);
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    if (model.bigValue) card->addContent(new BigValue(*model.bigValue, L("最大容量"), card));
    for (const BatteryLogPDF::Row& row : model.rows) card->addContent(new InfoRow(row.label, row.value, std::nullopt, card));
    if (model.inferredDateCaptionVisible) card->addContent(caption(L("日志没有可靠的记录时间，请以原文件日期为参考。"), card));
    return card;
}

void MacBatteryImportView::chooseLog(bool comparison)
{
    // Set before asking because the answer arrives later; handlePickedFile reads
    // choosingComparison_ to tell importLog which log the file is for.
    choosingComparison_ = comparison;
    choosingFile_ = true;
    // The QPointer lets an answer that comes after the page is gone do nothing.
    dialogs_->chooseFile(this, [self = QPointer<MacBatteryImportView>(this)](BatteryLogDialogs::Pick pick) {
        if (self) self->handlePickedFile(pick);
    });
}

void MacBatteryImportView::handlePickedFile(const BatteryLogDialogs::Pick& pick)
{
    choosingFile_ = false;
    // A chooser failure goes to the model as its error message and imports nothing; a cancel, with
    // neither a failure nor a location, does nothing.
    if (pick.failure) {
        model_.setErrorMessage(*pick.failure);
        return;
    }
    if (pick.location) model_.importLog(*pick.location, choosingComparison_);
}

void MacBatteryImportView::exportReport()
{
    // With no record there is nothing to export: no dialog opens and the flags stay as they were.
    if (!model_.record()) return;
    // Cleared at each export, so it tells only of the latest one.
    exportFailed_ = false;
    exportingReport_ = true;
    dialogs_->chooseSavePath(this, BatteryLogPDF::suggestedFileName(), [self = QPointer<MacBatteryImportView>(this)](QString path) {
        if (self) self->handleSavePath(path);
    });
}

void MacBatteryImportView::handleSavePath(const QString& path)
{
    exportingReport_ = false;
    // The record is checked again because the model may have lost it while the dialog was open.
    if (path.isEmpty() || !model_.record()) return;
    const auto bytes = BatteryLogPDF{*model_.record(), model_.comparison()}.makeDocument();
    // Failing to make the document and failing to write it give the same alert and both set
    // exportFailed_.
    if (!bytes || !platform::writeChosenFileAtomically(path, *bytes)) {
        exportFailed_ = true;
        dialogs_->showExportFailed(this);
    }
}

}  // namespace ui
