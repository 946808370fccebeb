#include "ui/listening/ListeningGuideSteps.h"

#include "platform/Text.h"
#include "ui/Theme.h"
#include "ui/kit/MetricCard.h"
#include "ui/kit/PanelCard.h"
#include "ui/kit/ScrollPage.h"
#include "ui/kit/TextLabel.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace ui::listening {

using namespace colors;

namespace {

// A symbol 22 wide beside a text that wraps to its full height.
QWidget* step(const QString& symbol, const QString& text, TextStyle style, const QColor& symbolTint, const QColor& textColor,
              QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    const QFont font = textFont(style);
    const int symbolSize = std::min(22, textPixelSize(style) + 4);
    auto* image = new SymbolImage(symbol, symbolSize, symbolTint, row);
    image->setAccessibleName(QString());
    auto* box = new QWidget(row);
    box->setFixedWidth(22);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, std::max(0, int((lineHeight(font) - symbolSize) / 2)), 0, 0);
    boxLayout->addWidget(image, 0, Qt::AlignHCenter | Qt::AlignTop);
    boxLayout->addStretch();
    layout->addWidget(box);
    auto* label = new TextLabel(text, font, textColor, row);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return row;
}

}  // namespace

ListeningGuideSteps::ListeningGuideSteps(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* title = new TextLabel(L("如何导出记录"), textFont(TextStyle::title3, QFont::Bold), primaryText, this);
    title->setObjectName(QStringLiteral("listening.guideTitle"));
    title->setAccessibleDescription(QStringLiteral("header"));
    column->addWidget(title);
    const QColor green = color(Palette::green);
    column->addWidget(step(QStringLiteral("heart.fill"), L("打开「健康」，点个人头像。"), TextStyle::subheadline, green, primaryText, this));
    column->addWidget(step(QStringLiteral("square.and.arrow.up"),
                           L("在 iPhone 上选择「导出所有健康数据」，用隔空投送发到这台 Mac，或存到 iCloud 云盘。"),
                           TextStyle::subheadline, green, primaryText, this));
    column->addWidget(step(QStringLiteral("folder"), L("在 Mac 版霁岩选择导出的 ZIP，也可以选解压后的健康数据 XML。"),
                           TextStyle::subheadline, green, primaryText, this));
    column->addWidget(makeDivider(this));
    auto* privacy = step(QStringLiteral("lock"), L("只在本机解析，仅保留耳机统计摘要。重新导入会替换当前报告。"), TextStyle::footnote,
                         secondaryText, secondaryText, this);
    privacy->setObjectName(QStringLiteral("listening.guidePrivacy"));
    column->addWidget(privacy);
}

ListeningGuideSheet::ListeningGuideSheet(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("listening.guideSheet"));
    setWindowTitle(L("导入指南"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(620, 520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(0);

    auto* scroll = new ScrollPage(this);
    auto* page = new QWidget;
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(22, 22, 22, 22);
    auto* holder = new QWidget(page);
    holder->setMaximumWidth(580);
    auto* top = new QVBoxLayout(holder);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(new ListeningGuideSteps(holder));
    top->addStretch();
    centre->addStretch();
    centre->addWidget(holder, 1);
    centre->addStretch();
    scroll->setContent(page);
    layout->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox(this);
    auto* done = buttons->addButton(L("完成"), QDialogButtonBox::AcceptRole);
    done->setObjectName(QStringLiteral("listening.guideDone"));
    done->setDefault(true);
    buttons->setContentsMargins(22, 0, 22, 0);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

}  // namespace ui::listening
