#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace platform {

// One paragraph of formatted text with its own look; it ends with a line break.
struct TextParagraph {
    QString text;
    bool bold = false;
    double pointSize = 12;
    QColor color = Qt::black;
    double lineSpacing = 0;   // points added between its lines
    double spacingAfter = 0;  // points after the paragraph
};

struct FormattedText {
    std::vector<TextParagraph> paragraphs;

    void append(TextParagraph paragraph) { paragraphs.push_back(std::move(paragraph)); }
    bool isEmpty() const { return paragraphs.empty(); }
};

// Pages are A4 in whole points; the text flows in the page inset by 48 points on every side.
inline constexpr double pdfPageWidth = 595;
inline constexpr double pdfPageHeight = 842;
inline constexpr double pdfTextInset = 48;

enum class PdfWriteError { failed };
// The generic sentence of a file that could not be written.
QString description(PdfWriteError error);

// Lays the text out on as many pages as it needs and returns the PDF's bytes. An empty text gives a
// document with no pages; a line taller than a page's text area fails rather than paging forever.
// Needs a QGuiApplication (fonts).
std::optional<QByteArray> renderTextPDF(const FormattedText& text);

// The families the writer sets text in: Latin and digits, then Chinese.
QStringList pdfFontFamilies();

}  // namespace platform
