#include "ui/speedtest/BaselineBlock.h"

#include "ui/Theme.h"
#include "ui/kit/MetricCard.h"
#include "ui/kit/TextLabel.h"
#include "ui/speedtest/SpeedTestComponents.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui::speedtab {

namespace {

QWidget* labelledRow(const QString& title, const QString& value)
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new TextLabel(title, TextStyle::subheadline));
    l->addStretch();
    l->addWidget(new TextLabel(value, textFont(TextStyle::subheadline), colors::secondaryText));
    return w;
}

TextLabel* note(const QString& text, const QColor& color)
{
    auto* l = new TextLabel(text, textFont(TextStyle::caption), color);
    l->setWordWrap(true);
    return l;
}

}  // namespace

BaselineBlock::BaselineBlock(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("speedTest.comparison"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(16, 16, 16, 16);
    layout_->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addWidget(new TextLabel(QStringLiteral("网络前后对比"), TextStyle::headline));
    header->addStretch();
    auto* exit = new QPushButton(QStringLiteral("退出对比"));
    exit->setObjectName(QStringLiteral("speedTest.exitComparison"));
    exit->setFlat(true);
    exit->setCursor(Qt::PointingHandCursor);
    exit->setFont(textFont(TextStyle::body));
    exit->setStyleSheet(QStringLiteral("QPushButton{border:none;padding:2px 4px;color:%1;}")
                            .arg(color(Palette::blue).name()));
    connect(exit, &QPushButton::clicked, this, &BaselineBlock::exitRequested);
    header->addWidget(exit);
    layout_->addLayout(header);
    auto* content = new QWidget;
    content_ = new QVBoxLayout(content);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(10);
    layout_->addWidget(content);
}

void BaselineBlock::takeButton(QPushButton* button) { layout_->addWidget(button, 0, Qt::AlignHCenter); }

void BaselineBlock::present(const SpeedTestRecord& baseline, const std::optional<SpeedTestRecord>& retest, bool running)
{
    while (auto* item = content_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    content_->addWidget(labelledRow(QStringLiteral("基准测试"), comparisonDateText(baseline.date)));
    content_->addWidget(note(baselineServerLine(baseline), colors::secondaryText));
    if (retest) {
        content_->addWidget(labelledRow(QStringLiteral("复测时间"), comparisonDateText(retest->date)));
        auto* divider = new QWidget;
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        QPalette pal;
        pal.setColor(QPalette::Window, colors::white(0.15));
        divider->setPalette(pal);
        content_->addWidget(divider);
        for (const auto& row : comparisonRows(baseline, *retest))
            content_->addWidget(new NetworkComparisonRow(row.title, row.before, row.after));
        if (const auto n = networkNote(baseline.network, retest->network)) {
            if (n->warning) {
                auto* w = new QWidget;
                auto* l = new QHBoxLayout(w);
                l->setContentsMargins(0, 0, 0, 0);
                l->setSpacing(4);
                l->addWidget(new SymbolImage(QStringLiteral("exclamationmark.circle"), textPixelSize(TextStyle::caption),
                                             colors::systemOrange));
                l->addWidget(note(n->text, colors::systemOrange), 1);
                content_->addWidget(w);
            } else {
                content_->addWidget(note(n->text, colors::secondaryText));
            }
        }
        if (const auto m = meteredNote(baseline.metered, retest->metered)) content_->addWidget(note(*m, colors::secondaryText));
    } else if (!running) {
        auto* hint = new TextLabel(QStringLiteral("开始测速后将与这条记录对比。"), textFont(TextStyle::subheadline),
                                   colors::secondaryText);
        hint->setObjectName(QStringLiteral("hint"));
        content_->addWidget(hint);
    }
}

void BaselineBlock::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors::cardBackground);
    p.drawRoundedRect(QRectF(rect()), 16, 16);
}

}  // namespace ui::speedtab
