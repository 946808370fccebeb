#include "platform/Graphemes.h"

#include <QTextBoundaryFinder>

namespace platform {

QString graphemePrefix(const QString& text, qsizetype count)
{
    if (count <= 0) return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype taken = 0;
    while (finder.toNextBoundary() >= 0) {
        if (++taken == count) return text.left(finder.position());
    }
    return text;
}

}  // namespace platform
