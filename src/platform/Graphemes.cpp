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

namespace {

// The longest honest characters are family emoji with skin tones and subdivision flags, under 20
// UTF-16 units.
constexpr qsizetype longestCharacter = 32;
// Real scripts stack a few accents on a letter; hundreds only pile up over the line above.
constexpr int mostStackedMarks = 8;

bool breaksLine(char32_t c)
{
    return c == u'\t' || c == u'\n' || c == 0x0B || c == 0x0C || c == u'\r' || c == 0x85 || c == 0x2028
        || c == 0x2029;
}

// The marks that reorder what follows them: the text would no longer read as it was sent.
bool steersDirection(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

}  // namespace

QString boundedLine(const QString& text, qsizetype count)
{
    if (count <= 0) return QString();
    // Cleaned before the characters are counted, since a removed mark changes where they end; only
    // as much as `count` whole characters can fill is kept.
    const qsizetype room = count * longestCharacter;
    QString clean;
    clean.reserve(std::min(text.size(), room + 2));
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = p + text.size();
    while (p < end && clean.size() <= room) {
        char32_t c = *p++;
        if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
            c = QChar::surrogateToUcs4(char16_t(c), *p++);
        } else if (QChar::isSurrogate(c)) {
            clean.append(QChar::ReplacementCharacter);
            continue;
        }
        if (breaksLine(c)) clean.append(u' ');
        else if (isControl(c) || steersDirection(c)) continue;
        else if (QChar::requiresSurrogates(c)) {
            clean.append(QChar(QChar::highSurrogate(c)));
            clean.append(QChar(QChar::lowSurrogate(c)));
        } else {
            clean.append(QChar(char16_t(c)));
        }
    }

    QString out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, clean);
    qsizetype start = 0;
    for (qsizetype taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) break;
        qsizetype kept = 0;
        int marks = 0;
        for (qsizetype i = start; i < next;) {
            const bool pair = clean.at(i).isHighSurrogate() && i + 1 < next;
            const char32_t c = pair ? QChar::surrogateToUcs4(clean.at(i), clean.at(i + 1)) : clean.at(i).unicode();
            const qsizetype units = pair ? 2 : 1;
            const QChar::Category category = QChar::category(c);
            marks = category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ? marks + 1 : 0;
            if (kept + units > longestCharacter) break;
            if (marks <= mostStackedMarks) {
                out.append(QStringView(clean).mid(i, units));
                kept += units;
            }
            i += units;
        }
        start = next;
    }
    return out;
}

}  // namespace platform
