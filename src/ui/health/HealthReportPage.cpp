/*
 * A page that runs a staged health check and then shows the report. The first show, or recheck,
 * starts a numbered run in runCheck. pass then advances the checking view one step every
 * timing_.stepMs. After the last step, finishSteps builds the report with makeReport_ and puts the
 * result view in place of the checking view. After timing_.shareDelayMs it renders the share card,
 * and updateShareSlot swaps the pending placeholder for a share button with copy and save actions.
 * Each delayed callback carries its run number and returns if run_ has moved on, so a recheck
 * stops the old run's timers. body_ is the one widget in the centred column, and setBody exchanges
 * it.
 */
#include "ui/health/HealthReportPage.h"

#include "platform/Text.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/health/HealthCheckingView.h"
#include "ui/health/HealthItemRow.h"
#include "ui/health/HealthReportShareCard.h"
#include "ui/health/HealthScoreRing.h"
#include "ui/health/HealthViewModels.h"
#include "ui/kit/MetricCard.h"
#include "ui/kit/Motion.h"
#include "ui/kit/SaveImage.h"
#include "ui/kit/ScrollPage.h"
#include "ui/kit/TextLabel.h"

#include <QClipboard>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

namespace {

// Shared by the action buttons and the pending label, so the pending label and the share button
// that replaces it both keep this minimum height.
constexpr int controlHeight = 36;

// A section of the result: a titled column on the rounded dark plate.
class Plate : public QWidget {
public:
    explicit Plate(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        // The same dark grey as the end of the banner's gradient.
        p.fillPath(path, QColor::fromRgbF(0.11f, 0.11f, 0.11f));
    }
};

QVBoxLayout* plateLayout(Plate* plate, int spacing)
{
    auto* layout = new QVBoxLayout(plate);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(spacing);
    return layout;
}

Plate* section(const QString& title)
{
    auto* plate = new Plate;
    QVBoxLayout* layout = plateLayout(plate, 14);
    layout->addWidget(new TextLabel(title, TextStyle::headline, plate));
    return plate;
}

TextLabel* wrappingLabel(const QString& text, TextStyle style, const QColor& tint)
{
    auto* label = new TextLabel(text, style);
    label->setColor(tint);
    label->setWordWrap(true);
    return label;
}

// The dot before an advice row, in the item's score colour.
class Dot : public QWidget {
public:
    Dot(const QColor& tint, QWidget* parent) : QWidget(parent), tint_(tint) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(tint_);
        p.drawEllipse(QRectF(rect()));
    }

private:
    QColor tint_;
};

// The dot's column has a 6-px top margin and a stretch below it, so the dot stays by the title
// when the advice wraps.
QWidget* adviceRow(const HealthItem& item)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* dotColumn = new QVBoxLayout;
    dotColumn->setContentsMargins(0, 6, 0, 0);
    dotColumn->addWidget(new Dot(healthScoreColor(item.score), row));
    dotColumn->addStretch();
    layout->addLayout(dotColumn);
    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    auto* title = new TextLabel(item.title, TextStyle::subheadline, row);
    title->setTextStyle(TextStyle::subheadline, QFont::DemiBold);
    text->addWidget(title);
    // An item with no advice still gets its label, with empty text.
    text->addWidget(wrappingLabel(item.advice.value_or(QString()), TextStyle::subheadline, colors::secondaryText));
    layout->addLayout(text, 1);
    return row;
}

QWidget* allGoodLabel(const QString& text)
{
    auto* plate = new Plate;
    auto* layout = new QHBoxLayout(plate);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    // The seal sits on the middle of the first line.
    const int seal = textPixelSize(TextStyle::subheadline);
    auto* sealColumn = new QVBoxLayout;
    // Half the difference between line height and seal size. For example, a 20-px line with a
    // 15-px seal gives a 2-px margin after integer division.
    sealColumn->setContentsMargins(0, std::max(0, int(QFontMetrics(textFont(TextStyle::subheadline)).height() - seal) / 2), 0, 0);
    sealColumn->addWidget(new SymbolImage(QStringLiteral("checkmark.seal.fill"), seal, color(Palette::green), plate));
    sealColumn->addStretch();
    layout->addLayout(sealColumn);
    layout->addWidget(wrappingLabel(text, TextStyle::subheadline, color(Palette::green)), 1);
    return plate;
}

// A prominent button is green with black text and icon; the others are translucent white with
// primary text. The menu indicator is hidden so the share button's menu adds no arrow.
QPushButton* actionButton(const QString& text, const QString& symbol, bool prominent)
{
    auto* button = new QPushButton(text);
    const QColor ink = prominent ? QColor(Qt::black) : colors::primaryText;
    button->setIcon(symbolIcon(symbol, ink));
    button->setFont(textFont(TextStyle::body));
    button->setMinimumHeight(controlHeight);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QColor face = prominent ? color(Palette::green) : colors::white(0.12);
    const QColor pressed = prominent ? color(Palette::green, 0.75) : colors::white(0.2);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                                         " padding: 0 14px; } QPushButton:pressed { background: %3; }"
                                         " QPushButton::menu-indicator { image: none; width: 0; }")
                              .arg(face.name(QColor::HexArgb), ink.name(QColor::HexArgb), pressed.name(QColor::HexArgb)));
    return button;
}

// The placeholder has the same minimum height and size policy as the button that replaces it, so
// the actions row keeps its height.
QWidget* pendingShareLabel()
{
    auto* box = new QWidget;
    box->setMinimumHeight(controlHeight);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addStretch();
    layout->addWidget(new SymbolImage(QStringLiteral("square.and.arrow.up"), textPixelSize(TextStyle::subheadline),
                                      colors::secondaryText, box));
    auto* label = new TextLabel(L("正在生成分享图…"), TextStyle::subheadline, box);
    label->setColor(colors::secondaryText);
    layout->addWidget(label);
    layout->addStretch();
    box->setObjectName(QStringLiteral("sharePending"));
    return box;
}

}  // namespace

// Cards are rendered by passing 3 to renderHealthShareCard. Save paths come from
// chooseImageSavePath.
HealthReportPage::HealthReportPage(MakeReport makeReport, QWidget* parent, HealthCheckTiming timing)
    : QWidget(parent),
      makeReport_(std::move(makeReport)),
      renderCard_([](const HealthReport& r) { return renderHealthShareCard(r, 3); }),
      chooseSavePath_(chooseImageSavePath),
      timing_(timing),
      steps_(healthCheckSteps())
{
    setObjectName(QStringLiteral("healthReportPage"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new ScrollPage(this);
    auto* canvas = new QWidget;
    canvas->setAutoFillBackground(true);
    canvas->setPalette(pal);
    auto* centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* columnWidget = new QWidget(canvas);
    // The column is at most 640 px wide. The zero-factor stretches beside it share the extra
    // width, keeping it centred on wide windows.
    columnWidget->setMaximumWidth(640);
    column_ = new QVBoxLayout(columnWidget);
    column_->setContentsMargins(20, 20, 20, 20);
    column_->setSpacing(20);
    centring->addStretch(0);
    centring->addWidget(columnWidget, 1);
    centring->addStretch(0);
    scroll->setContent(canvas);
    // With the viewport not filling, the black canvas shows through it.
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* checking = new HealthCheckingView(steps_);
    checking_ = checking;
    // The checking view is the body from construction, but steps only begin on the first show.
    setBody(checking);
}

void HealthReportPage::showEvent(QShowEvent*)
{
    // Only the first show starts a check. Showing the page again keeps whatever it already shows.
    if (started_) return;
    started_ = true;
    runCheck();
}

void HealthReportPage::recheck()
{
    ++checkID_;
    runCheck();
}

void HealthReportPage::runCheck()
{
    // A new run ends the one before: its pending waits see a newer run number and stop.
    const int run = ++run_;
    // Clears the previous report and share image so neither belongs to a finished run while this
    // one runs.
    report_.reset();
    shareImage_ = QImage();
    checkingIndex_ = 0;
    // After a finished run the body is the result and checking_ is null, so a new checking view is
    // needed.
    if (!checking_) {
        auto* checking = new HealthCheckingView(steps_);
        checking_ = checking;
        setBody(checking);
    }
    pass(run, 0);
}

// Indexes go from 0 to the step count inclusive, the last one meaning all done. For example, 5
// steps show indexes 0–5, then one more wait ends in finishSteps: six waits of stepMs in all.
void HealthReportPage::pass(int run, int index)
{
    checkingIndex_ = index;
    if (checking_) checking_->setCheckingIndex(index);
    emit checkingIndexChanged(index);
    QTimer::singleShot(timing_.stepMs, this, [this, run, index] {
        if (run != run_) return;
        if (index < int(steps_.size()))
            pass(run, index + 1);
        else
            finishSteps(run);
    });
}

void HealthReportPage::finishSteps(int run)
{
    // Without a report maker the page shows an empty report.
    HealthReport report = makeReport_ ? makeReport_() : HealthReport{};
    report_ = report;
    QWidget* result = makeResult(report);
    setBody(result);
    // setBody has scheduled the checking view for deletion, so the pointer must not be used again.
    checking_ = nullptr;
    if (!reduceMotion()) {
        // The result fades in over 0.25 s. When the fade ends, the effect is removed so later
        // painting runs without it.
        auto* effect = new QGraphicsOpacityEffect(result);
        effect->setOpacity(0);
        result->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", result);
        fade->setDuration(250);
        fade->setEasingCurve(QEasingCurve::InOutCubic);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        connect(fade, &QPropertyAnimation::finished, result, [result] { result->setGraphicsEffect(nullptr); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    emit reportShown();

    // The report is captured by value, so the card shows this run's report even if report_
    // changes.
    QTimer::singleShot(timing_.shareDelayMs, this, [this, run, report] {
        if (run != run_) return;
        QImage image = renderCard_ ? renderCard_(report) : QImage();
        if (image.isNull()) return;  // the placeholder stays until the next run
        shareImage_ = image;
        updateShareSlot();
        emit shareImageChanged();
    });
}

void HealthReportPage::setBody(QWidget* body)
{
    // The old body leaves the layout at once and is hidden so it stops painting before its
    // deferred deletion.
    if (body_ && body_ != body) {
        column_->removeWidget(body_);
        body_->deleteLater();
        body_->hide();
    }
    body_ = body;
    column_->addWidget(body);
}

QWidget* HealthReportPage::makeResult(const HealthReport& report)
{
    auto* result = new QWidget;
    result->setObjectName(QStringLiteral("healthResult"));
    auto* layout = new QVBoxLayout(result);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);

    // Header: the ring, the verdict and the machine.
    const int overall = report.overallScore();
    auto* header = new QVBoxLayout;
    header->setContentsMargins(0, 8, 0, 0);
    header->setSpacing(10);
    header->addWidget(new HealthScoreRing(overall, 150, true, result), 0, Qt::AlignHCenter);
    auto* verdict = new TextLabel(report.verdict(), TextStyle::title2, result);
    verdict->setTextStyle(TextStyle::title2, QFont::Bold);
    verdict->setColor(healthScoreColor(overall));
    verdict->setObjectName(QStringLiteral("verdict"));
    header->addWidget(verdict, 0, Qt::AlignHCenter);
    auto* device = wrappingLabel(report.deviceName + QStringLiteral(" · ") + report.systemVersion, TextStyle::caption,
                                 colors::secondaryText);
    device->setAlignment(Qt::AlignHCenter);
    header->addWidget(device);
    layout->addLayout(header);

    // Advice, or one line when there is nothing to improve.
    const HealthAdviceModel advice = healthAdviceModel(report);
    // Items needing attention get a titled plate of advice rows. Otherwise a single line with the
    // all-good text stands in its place.
    if (!advice.attention.empty()) {
        Plate* plate = section(L("建议"));
        plate->setObjectName(QStringLiteral("advice"));
        for (const HealthItem& item : advice.attention) plate->layout()->addWidget(adviceRow(item));
        layout->addWidget(plate);
    } else {
        QWidget* label = allGoodLabel(advice.allGoodText);
        label->setObjectName(QStringLiteral("allGood"));
        layout->addWidget(label);
    }

    // Every item; an unscored item's advice (why it has no data) below its row.
    Plate* items = section(L("检查项目"));
    items->setObjectName(QStringLiteral("items"));
    for (const HealthItem& item : report.items) {
        items->layout()->addWidget(new HealthItemRow(item, items));
        if (const auto footnote = healthRowFootnote(item)) {
            TextLabel* note = wrappingLabel(*footnote, TextStyle::caption, colors::secondaryText);
            // The 44-px indent equals the 32-px tile plus its 12-px spacing, lining the note up
            // with the row's text.
            note->setContentsMargins(44, 0, 0, 0);
            note->setObjectName(QStringLiteral("footnote"));
            items->layout()->addWidget(note);
        }
    }
    layout->addWidget(items);

    // Actions: the share picture (pending until made) and a new check.
    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    // actions_ and shareSlot_ are kept so updateShareSlot can swap the placeholder once the image
    // exists. Each result view sets them afresh.
    actions_ = actions;
    shareSlot_ = pendingShareLabel();
    actions->addWidget(shareSlot_, 1);
    QPushButton* again = actionButton(L("重新体检"), QStringLiteral("arrow.clockwise"), false);
    again->setObjectName(QStringLiteral("recheck"));
    connect(again, &QPushButton::clicked, this, &HealthReportPage::recheck);
    actions->addWidget(again, 1);
    layout->addLayout(actions);

    layout->addWidget(wrappingLabel(L("分享的图片只包含设备型号、系统版本和各项得分，不含 IP 等隐私信息。"),
                                    TextStyle::caption, colors::secondaryText));
    layout->addStretch();
    return result;
}

void HealthReportPage::updateShareSlot()
{
    // Does nothing until a result layout exists and a share image has been made.
    if (!actions_ || !shareSlot_ || shareImage_.isNull()) return;
    QPushButton* share = actionButton(L("分享报告"), QStringLiteral("square.and.arrow.up"), true);
    share->setObjectName(QStringLiteral("share"));
    auto* menu = new QMenu(share);
    menu->addAction(L("拷贝图片"), this, &HealthReportPage::copyShareImage);
    menu->addAction(L("存储为图片…"), this, [this] { saveShareImage(); });
    share->setMenu(menu);
    delete actions_->replaceWidget(shareSlot_, share);  // the layout hands its old item back
    // The placeholder goes after this call. From here shareSlot_ points to the button.
    shareSlot_->deleteLater();
    shareSlot_ = share;
}

void HealthReportPage::copyShareImage()
{
    // Copying does nothing before the share image exists.
    if (shareImage_.isNull()) return;
    QGuiApplication::clipboard()->setImage(shareImage_);
}

bool HealthReportPage::saveShareImage()
{
    // saveImageAs gets the image, a default file name and the path chooser, and its result is
    // returned as given.
    return saveImageAs(this, shareImage_, L("霁岩体检报告.png"), chooseSavePath_);
}

}  // namespace ui
