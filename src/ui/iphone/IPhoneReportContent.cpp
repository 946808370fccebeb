#include "ui/iphone/IPhoneReportContent.h"

#include "platform/FreedMemory.h"
#include "platform/Text.h"
#include "ui/kit/Kit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <memory>

namespace ui {

using namespace iphonecheck;

namespace {

TextLabel* noteLabel(const ReportNote& note, QWidget* parent)
{
    auto* label = new TextLabel(note.text, note.footnote ? TextStyle::footnote : TextStyle::caption, parent);
    label->setColor(toneColor(note.color));
    label->setWordWrap(true);
    return label;
}

QWidget* column(QWidget* top, QWidget* bottom, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(IPhoneReportContent::spacing);
    layout->addWidget(top);
    layout->addWidget(bottom);
    return box;
}

}  // namespace

IPhoneReportContent::IPhoneReportContent(const iphone::IPhoneReport& report, bool redactOrganization, QWidget* parent)
    : QWidget(parent), model_(reportContent(report, redactOrganization))
{
    setObjectName(QStringLiteral("iphoneReport"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new SymbolImage(QStringLiteral("iphone"), textPixelSize(TextStyle::title) + 4, colors::secondaryText, this),
                      0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* product = new TextLabel(model_.productName, TextStyle::title3, this);
    product->setTextStyle(TextStyle::title3, QFont::DemiBold);
    product->setColor(colors::primaryText);
    product->setObjectName(QStringLiteral("iphoneReport.product"));
    // An unknown model is named by the device's own identifier, which may be as long as it likes.
    product->setElided(true);
    names->addWidget(product);
    auto* system = new TextLabel(model_.systemText, TextStyle::callout, this);
    system->setColor(colors::secondaryText);
    system->setElided(true);
    names->addWidget(system);
    if (model_.readDate) {
        auto* date = new TextLabel(*model_.readDate, TextStyle::caption, this);
        date->setColor(colors::secondaryText);
        date->setObjectName(QStringLiteral("iphoneReport.date"));
        names->addWidget(date);
    }
    header->addLayout(names, 1);
    layout->addLayout(header);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(spacing);
    grid->setVerticalSpacing(spacing);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->addWidget(makeCard(model_.battery, QStringLiteral("battery")), 0, 0);
    grid->addWidget(column(makeCard(model_.supervision, QStringLiteral("supervision")),
                           makeCard(model_.stability, QStringLiteral("stability")), this), 0, 1);
    grid->addWidget(column(makeCard(model_.cameras, QStringLiteral("cameras")),
                           makeCard(model_.storage, QStringLiteral("storage")), this), 1, 0);
    grid->addWidget(column(makeCard(model_.device, QStringLiteral("device")),
                           makeCard(model_.chip, QStringLiteral("chip")), this), 1, 1);
    layout->addLayout(grid);

    if (model_.byline) {
        auto* byline = new TextLabel(L("霁岩"), TextStyle::caption, this);
        byline->setTextStyle(TextStyle::caption, QFont::DemiBold);
        byline->setColor(colors::secondaryText);
        byline->setObjectName(QStringLiteral("iphoneReport.byline"));
        layout->addWidget(byline);
    }
}

MetricCard* IPhoneReportContent::makeCard(const ReportCard& card, const QString& name)
{
    auto* widget = new MetricCard(card.title, card.symbol, toneColor(card.tint), this);
    widget->setObjectName(QStringLiteral("iphoneReport.") + name);
    if (card.health) {
        widget->addContent(new BigValue(card.health->value, card.health->caption, widget));
        widget->addContent(new SegmentedBar({{card.health->fraction, toneColor(card.health->color)}}, widget));
    }
    for (const ReportRow& row : card.rows) {
        std::optional<QColor> dot;
        if (row.dot) dot = toneColor(*row.dot);
        widget->addContent(new InfoRow(row.label, row.value, dot, widget));
    }
    for (const ReportNote& note : card.notes) widget->addContent(noteLabel(note, widget));
    return widget;
}

QImage renderIPhoneShareImage(const iphone::IPhoneReport& report)
{
    constexpr int width = 720;
    constexpr int padding = 24;
    constexpr qreal scale = 2;
    const QColor background = QColor::fromRgbF(0.06, 0.06, 0.06);

    // Laid out off screen: shown (so every layout settles) but never put on the display.
    auto plate = std::make_unique<QWidget>();
    plate->setAttribute(Qt::WA_DontShowOnScreen);
    plate->setAutoFillBackground(true);
    QPalette pal = plate->palette();
    pal.setColor(QPalette::Window, background);
    pal.setColor(QPalette::WindowText, colors::primaryText);
    plate->setPalette(pal);
    auto* layout = new QVBoxLayout(plate.get());
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(new IPhoneReportContent(report, true, plate.get()));
    plate->setFixedWidth(width);
    plate->show();
    layout->activate();
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    if (height <= 0) return {};
    plate->setFixedHeight(height);
    layout->activate();

    QImage image(QSize(width, height) * scale, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.setDevicePixelRatio(scale);
    image.fill(background);
    plate->render(&image);
    plate->hide();
    platform::returnFreedMemorySoon();
    return image;
}

}  // namespace ui
