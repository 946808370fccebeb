#include "ui/MenuBarPanel.h"

#include "platform/Text.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace ui {

MenuBarPanel::MenuBarPanel(Actions actions, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("menubarPanel"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(30, 30, 30));
    setPalette(pal);
    setFixedWidth(300);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto addButton = [&](const QString& symbol, const QString& text, const std::function<void()>& action) {
        auto* button = new QPushButton(symbolIcon(symbol, colors::primaryText), text, this);
        button->setObjectName(symbol);
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 6px;"));
        connect(button, &QPushButton::clicked, this, [this, action] {
            hide();
            if (action) action();
        });
        layout->addWidget(button);
        return button;
    };
    addButton(QStringLiteral("gauge.with.dots.needle.67percent"), L("打开仪表盘"), actions_.openDashboard);
    addButton(QStringLiteral("power"), L("退出霁岩"), actions_.quit);
}

void MenuBarPanel::popupAt(QPoint anchor)
{
    adjustSize();
    QPoint pos = anchor;
    if (QScreen* screen = QGuiApplication::screenAt(anchor) ? QGuiApplication::screenAt(anchor)
                                                           : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        pos.setX(std::clamp(pos.x() - width() / 2, area.left(), std::max(area.left(), area.right() - width())));
        pos.setY(std::clamp(pos.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(pos);
    show();
    raise();
    activateWindow();
}

}  // namespace ui
