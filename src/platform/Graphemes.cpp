#include "platform/Graphemes.h"

#include <climits>
#include <memory>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>

namespace platform {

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

// No real character is longer, or stacks more accents on one letter.
bool believable(QStringView character)
{
    if (character.size() > longestCharacter) return false;
    int marks = 0;
    for (qsizetype i = 0; i < character.size(); ++i) {
        char32_t c = character[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < character.size()) {
            c = QChar::surrogateToUcs4(character[i], character[i + 1]);
            ++i;
        }
        const QChar::Category category = QChar::category(c);
        marks = category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ? marks + 1 : 0;
        if (marks > mostStackedMarks) return false;
    }
    return true;
}

// Character boundaries by ICU's rules. Qt's own finder breaks every unit of a run in which Thai
// follows another script, even inside a surrogate pair, so a cut could leave half a character. The
// iterator is the thread's own: one walk at a time.
class Characters {
public:
    explicit Characters(QStringView text) : text_(text.left(INT_MAX))
    {
        thread_local std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> shared(open(), &ubrk_close);
        iterator_ = shared.get();
        UErrorCode status = U_ZERO_ERROR;
        if (iterator_)
            ubrk_setText(iterator_, reinterpret_cast<const UChar*>(text_.utf16()), int32_t(text_.size()), &status);
        if (U_FAILURE(status)) iterator_ = nullptr;
    }

    // The end of the next character, or -1 past the last one. Without ICU each code point counts.
    qsizetype next()
    {
        if (iterator_) {
            const int32_t end = ubrk_next(iterator_);
            return end == UBRK_DONE ? -1 : end;
        }
        if (position_ >= text_.size()) return -1;
        const bool pair = text_[position_].isHighSurrogate() && position_ + 1 < text_.size()
            && text_[position_ + 1].isLowSurrogate();
        position_ += pair ? 2 : 1;
        return position_;
    }

private:
    static UBreakIterator* open()
    {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        if (U_FAILURE(status)) {
            if (it) ubrk_close(it);
            return nullptr;
        }
        return it;
    }

    QStringView text_;
    UBreakIterator* iterator_ = nullptr;
    qsizetype position_ = 0;
};

}  // namespace

QString graphemePrefix(const QString& text, qsizetype count)
{
    if (count <= 0) return QString();
    Characters characters(text);
    qsizetype taken = 0;
    for (qsizetype end; (end = characters.next()) >= 0;) {
        if (++taken == count) return text.left(end);
    }
    return text;
}


std::vector<qsizetype> wordBoundaries(QStringView text)
{
    text = text.left(INT_MAX);
    std::vector<qsizetype> boundaries{0};
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> words(
        ubrk_open(UBRK_WORD, "zh", reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), &status), &ubrk_close);
    if (words && U_SUCCESS(status)) {
        for (int32_t at = ubrk_next(words.get()); at != UBRK_DONE; at = ubrk_next(words.get()))
            if (at > 0) boundaries.push_back(at);
    }
    if (boundaries.back() != text.size()) boundaries.push_back(text.size());
    return boundaries;
}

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
        const char16_t c = *p++;
        if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
            // No character beyond the first plane breaks a line, controls or steers.
            clean.append(QChar(c));
            clean.append(QChar(*p++));
        } else if (QChar::isSurrogate(c)) {
            clean.append(QChar::ReplacementCharacter);
        } else if (breaksLine(c)) {
            clean.append(u' ');
        } else if (!isControl(c) && !steersDirection(c)) {
            clean.append(QChar(c));
        }
    }

    // Each character is kept whole or, when it is longer than any real one, shown as U+FFFD: never cut
    // inside, so what comes out is what would come out again.
    QString out;
    Characters characters(clean);
    qsizetype start = 0;
    for (qsizetype taken = 0; taken < count; ++taken) {
        const qsizetype next = characters.next();
        if (next < 0) break;
        const QStringView character = QStringView(clean).mid(start, next - start);
        if (believable(character)) out.append(character);
        else out.append(QChar::ReplacementCharacter);
        start = next;
    }
    return out;
}

bool showsNothing(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const QChar::Category category = QChar::category(c);
        // Default-ignorables are the characters a font draws nothing for (selectors, fillers, the
        // grapheme joiner); the blank Braille cell is a symbol, but drawn empty.
        const bool invisible = QChar::isSpace(c) || category == QChar::Other_Format || category == QChar::Other_Control
            || u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || c == 0x2800;
        if (!invisible) return false;
    }
    return true;
}

std::optional<QString> shownLine(const std::optional<QString>& text, qsizetype count)
{
    if (!text) return std::nullopt;
    QString line = boundedLine(*text, count);
    if (showsNothing(line)) return std::nullopt;
    return line;
}

}  // namespace platform
