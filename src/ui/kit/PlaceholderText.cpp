#include "ui/kit/PlaceholderText.h"

#include "ui/Theme.h"
#include "ui/kit/TextLabel.h"

#include <QVBoxLayout>

namespace ui {

PlaceholderText::PlaceholderText(QWidget* parent) : QWidget(parent)
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    auto* label = new TextLabel(QStringLiteral("正在采集…"), textFont(TextStyle::footnote), colors::secondaryText, this);
    label->setAlignment(Qt::AlignCenter);
    box->addWidget(label);
    setMinimumHeight(minimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

}  // namespace ui
