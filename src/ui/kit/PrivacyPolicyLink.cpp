#include "ui/kit/PrivacyPolicyLink.h"

#include "ui/Theme.h"
#include "ui/kit/MetricCard.h"
#include "ui/kit/Navigator.h"
#include "ui/kit/TextLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>

namespace ui {

QString privacyPolicyUrl(const QString& origin, const QLocale& locale)
{
    const bool english = locale.language() == QLocale::English;
    return origin + (english ? QStringLiteral("/en") : QString()) + QStringLiteral("/apps/kestrova/privacy/");
}

PrivacyPolicyLink::PrivacyPolicyLink(Navigator& navigator, const QString& origin, const QLocale& locale, QWidget* parent)
    : QWidget(parent), navigator_(navigator), url_(privacyPolicyUrl(origin, locale))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const QColor link = color(Palette::blue);
    const QFont f = textFont(TextStyle::body);
    row->addWidget(new SymbolImage(QStringLiteral("hand.raised"), QFontMetrics(f).height() - 2, link, this), 0, Qt::AlignVCenter);
    row->addWidget(new TextLabel(QStringLiteral("隐私政策"), f, link, this));
    row->addStretch(1);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("隐私政策"));
}

void PrivacyPolicyLink::activate() { navigator_.openUrl(QUrl(url_)); }

void PrivacyPolicyLink::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) activate();
}

void PrivacyPolicyLink::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        activate();
    else
        QWidget::keyPressEvent(event);
}

}  // namespace ui
