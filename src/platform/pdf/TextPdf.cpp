#include "platform/pdf/TextPdf.h"

#include "platform/FreedMemory.h"
#include "platform/Text.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPageSize>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

namespace platform {

namespace {

constexpr double areaWidth = pdfPageWidth - 2 * pdfTextInset;
constexpr double areaHeight = pdfPageHeight - 2 * pdfTextInset;

// QPdfWriter always makes at least one page, so the document without pages is written by hand.
QByteArray pdfWithoutPages()
{
    const QByteArray objects[] = {
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n",
        "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (const QByteArray& object : objects) {
        offsets.append(pdf.size());
        pdf += object;
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 3\n0000000000 65535 f \n";
    for (qsizetype offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QTextCharFormat charFormat(const TextParagraph& p)
{
    QTextCharFormat format;
    QFont font;
    font.setFamilies(pdfFontFamilies());
    font.setPointSizeF(p.pointSize);
    font.setWeight(p.bold ? QFont::Bold : QFont::Normal);
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    format.setForeground(p.color);
    return format;
}

QTextBlockFormat blockFormat(const TextParagraph& p)
{
    QTextBlockFormat format;
    format.setLineHeight(p.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    format.setBottomMargin(p.spacingAfter);
    return format;
}

void fill(QTextDocument& document, const FormattedText& text)
{
    QTextCursor cursor(&document);
    bool first = true;
    for (const TextParagraph& p : text.paragraphs) {
        const QTextCharFormat chars = charFormat(p);
        if (first) {
            cursor.setBlockFormat(blockFormat(p));
            cursor.setBlockCharFormat(chars);
            first = false;
        } else {
            cursor.insertBlock(blockFormat(p), chars);
        }
        // A line break inside a paragraph stays inside it.
        QString body = p.text;
        body.replace(QLatin1Char('\n'), QChar::LineSeparator);
        cursor.insertText(body, chars);
    }
}

// Whether some line is too tall for a page, so no page could take it.
bool hasLineTallerThanPage(const QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout) continue;
        for (int i = 0; i < layout->lineCount(); ++i)
            if (layout->lineAt(i).height() > areaHeight) return true;
    }
    return false;
}

// A laid-out line, the page it falls on and its block's origin in document coordinates.
struct PlacedLine {
    QTextLine line;
    int page;
    QPointF origin;
};

// The document's lines in order. Qt's layout moves a line that would cross a page's end to the next
// page; a line that still reaches past the text area is moved on here, so none ever leaves it.
std::vector<PlacedLine> placedLines(const QTextDocument& document)
{
    std::vector<PlacedLine> lines;
    const QAbstractTextDocumentLayout* layout = document.documentLayout();
    double shift = 0;  // how far lines moved on here push everything after them
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* text = block.layout();
        if (!text) continue;
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        for (int i = 0; i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            double top = origin.y() + line.y() + shift;
            int page = int(std::floor(top / areaHeight + 1e-9));
            if (top + line.height() > (page + 1) * areaHeight + 1e-6) {
                shift += (page + 1) * areaHeight - top;
                top = (page + 1) * areaHeight;
                ++page;
            }
            lines.push_back({line, page, QPointF(origin.x(), top - line.y())});
        }
    }
    return lines;
}

// Noto's CJK font draws each radical of the two radical blocks with the glyph of its ideograph, and Qt
// names a shared glyph after its lowest code point, so text copied out of the PDF would read 文 as ⽂
// and 长 as ⻓. The font tells which ideograph each radical's glyph belongs to.
const QHash<char16_t, char16_t>& radicalIdeographs()
{
    static const QHash<char16_t, char16_t> table = [] {
        QHash<char16_t, char16_t> ideographOf;
        const QRawFont font = QRawFont::fromFont(QFont(pdfFontFamilies().constLast()));
        if (!font.isValid()) return ideographOf;
        const auto codes = [](char16_t first, char16_t last) {
            QString text;
            for (char16_t c = first; c <= last; ++c) text += QChar(c);
            return text;
        };
        const QString radicals = codes(0x2E80, 0x2FDF);
        const QList<quint32> radicalGlyphs = font.glyphIndexesForString(radicals);
        QHash<quint32, char16_t> radicalOfGlyph;
        for (qsizetype i = 0; i < radicals.size() && i < radicalGlyphs.size(); ++i)
            if (radicalGlyphs[i] != 0) radicalOfGlyph.insert(radicalGlyphs[i], radicals[i].unicode());
        const QString ideographs = codes(0x4E00, 0x9FFF);
        const QList<quint32> ideographGlyphs = font.glyphIndexesForString(ideographs);
        for (qsizetype i = 0; i < ideographs.size() && i < ideographGlyphs.size(); ++i) {
            const auto radical = radicalOfGlyph.constFind(ideographGlyphs[i]);
            if (radical != radicalOfGlyph.constEnd() && !ideographOf.contains(*radical))
                ideographOf.insert(*radical, ideographs[i].unicode());
        }
        return ideographOf;
    }();
    return table;
}

// The character maps are plain text, so each radical target is swapped for its ideograph in place: it
// has as many hex digits, and no offset in the file moves.
void mapRadicalsToIdeographs(QByteArray& pdf)
{
    struct Section {
        QByteArray begin, end;
        int sources;  // leading codes of a line that name glyphs, not characters
    };
    for (const Section& section : {Section{"beginbfrange", "endbfrange", 2}, Section{"beginbfchar", "endbfchar", 1}}) {
        qsizetype from = 0;
        while ((from = pdf.indexOf(section.begin, from)) >= 0) {
            const qsizetype end = pdf.indexOf(section.end, from);
            if (end < 0) break;
            qsizetype lineStart = from + section.begin.size();
            while (lineStart < end) {
                qsizetype lineEnd = pdf.indexOf('\n', lineStart);
                if (lineEnd < 0 || lineEnd > end) lineEnd = end;
                int token = 0;
                for (qsizetype i = lineStart; i < lineEnd; ++i) {
                    if (pdf[i] != '<') continue;
                    const qsizetype close = pdf.indexOf('>', i);
                    if (close < 0 || close > lineEnd) break;
                    if (token++ >= section.sources && close - i == 5) {
                        bool ok = false;
                        const uint code = pdf.mid(i + 1, 4).toUInt(&ok, 16);
                        const auto ideograph = ok ? radicalIdeographs().constFind(char16_t(code)) : radicalIdeographs().constEnd();
                        if (ideograph != radicalIdeographs().constEnd())
                            pdf.replace(i + 1, 4, QByteArray::number(*ideograph, 16).toUpper().rightJustified(4, '0'));
                    }
                    i = close;
                }
                lineStart = lineEnd + 1;
            }
            from = end;
        }
    }
}

// QPdfWriter always writes a document information dictionary with its own name as the producer and
// the time of writing, and has no setting to leave it out. The dictionary and the trailer's reference
// to it are overwritten with blanks of the same length, so every offset in the file stays right.
void dropDocumentInformation(QByteArray& pdf)
{
    const qsizetype trailer = pdf.lastIndexOf("\ntrailer");
    if (trailer < 0) return;
    const qsizetype info = pdf.indexOf("/Info ", trailer);
    const qsizetype reference = info < 0 ? -1 : pdf.indexOf(" 0 R", info);
    if (reference < 0 || reference - info > 20) return;
    bool ok = false;
    const QByteArray number = pdf.mid(info + 6, reference - info - 6).trimmed();
    number.toUInt(&ok);
    if (!ok) return;
    const QByteArray header = "\n" + number + " 0 obj\n<<";
    const qsizetype object = pdf.indexOf(header);
    const qsizetype end = object < 0 ? -1 : pdf.indexOf("\n>>\nendobj", object);
    if (end < 0 || end > trailer) return;
    for (qsizetype i = object + header.size(); i < end; ++i) pdf[i] = ' ';
    for (qsizetype i = info; i < reference + 4; ++i) pdf[i] = ' ';
}

}  // namespace

QString description(PdfWriteError)
{
    return L("无法存储文件。");
}

QStringList pdfFontFamilies()
{
    return {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")};
}

namespace {

std::optional<QByteArray> renderPages(const FormattedText& text)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(pdfPageWidth, pdfPageHeight), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    writer.setResolution(72);  // one device unit is one point
    writer.setCreator(QString());
    writer.setTitle(QString());

    QTextDocument document;
    document.documentLayout()->setPaintDevice(&writer);
    document.setDocumentMargin(0);
    document.setPageSize(QSizeF(areaWidth, areaHeight));
    fill(document, text);
    if (hasLineTallerThanPage(document)) return std::nullopt;
    const std::vector<PlacedLine> lines = placedLines(document);
    if (lines.empty()) return std::nullopt;

    QPainter painter;
    if (!painter.begin(&writer)) return std::nullopt;
    // Line by line, each on the one page that holds it: drawing the document clipped to a page
    // would still write the lines beyond the clip into the file, where search and copy find them.
    int page = 0;
    for (const PlacedLine& placed : lines) {
        while (page < placed.page) {
            if (!writer.newPage()) return std::nullopt;
            ++page;
        }
        placed.line.draw(&painter, QPointF(pdfTextInset + placed.origin.x(),
                                           pdfTextInset + placed.origin.y() - placed.page * areaHeight));
    }
    if (!painter.end()) return std::nullopt;
    buffer.close();
    mapRadicalsToIdeographs(bytes);
    dropDocumentInformation(bytes);
    return bytes;
}

}  // namespace

std::optional<QByteArray> renderTextPDF(const FormattedText& text)
{
    if (text.isEmpty()) return pdfWithoutPages();
    std::optional<QByteArray> bytes = renderPages(text);
    // The layout and the font tables of a long report are the bulk of what it took.
    returnFreedMemorySoon();
    return bytes;
}

}  // namespace platform
