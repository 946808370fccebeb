#include "ui/iphone/IPhoneCheckWidgets.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QFrame>
#include <QPushButton>

namespace ui::iphonecheck {

QPushButton* makeButton(const QString& text, bool prominent, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFont(textFont(TextStyle::body));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(prominent
        ? QStringLiteral("QPushButton{background:#0a84ff;color:white;border:none;border-radius:6px;padding:5px 14px;}"
                         "QPushButton:disabled{background:#1c3d63;color:rgba(255,255,255,150);}")
        : QStringLiteral("QPushButton{background:#3a3a3c;color:#e6e6e6;border:none;border-radius:6px;padding:5px 14px;}"
                         "QPushButton:disabled{background:#2a2a2c;color:rgba(255,255,255,90);}"));
    return b;
}

QPushButton* makeButton(const QString& text, const QString& symbol, bool prominent, QWidget* parent)
{
    QPushButton* b = makeButton(text, prominent, parent);
    b->setIcon(symbolIcon(symbol, prominent ? QColor(Qt::white) : QColor(0xe6, 0xe6, 0xe6)));
    return b;
}

QWidget* makeRule(Qt::Orientation orientation, QWidget* parent)
{
    auto* rule = new QFrame(parent);
    rule->setFrameShape(QFrame::NoFrame);
    rule->setAutoFillBackground(true);
    QPalette pal = rule->palette();
    pal.setColor(QPalette::Window, colors::white(0.16));
    rule->setPalette(pal);
    if (orientation == Qt::Horizontal) {
        rule->setFixedHeight(1);
        rule->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        rule->setFixedWidth(1);
        rule->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    return rule;
}

}  // namespace ui::iphonecheck
