#include "platform/ShapingLanguage.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include <clocale>
#include <string>

namespace platform {

void shapeAsSimplifiedChinese()
{
    const std::string kept = std::setlocale(LC_CTYPE, nullptr);
    // Without the zh_CN locale, "C" names no language and the Simplified Chinese font's own forms apply.
    if (!std::setlocale(LC_CTYPE, "zh_CN.UTF-8")) std::setlocale(LC_CTYPE, "C");
    // The first shaping reads the language and keeps it for the whole run.
    (void)QFontMetricsF(QFont()).horizontalAdvance(QStringLiteral("霁岩"));
    std::setlocale(LC_CTYPE, kept.c_str());
}

}  // namespace platform
