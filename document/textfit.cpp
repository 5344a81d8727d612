/*
 * Fits text into a cell on a page by trying font sizes from the cell's own size down to its
 * minimum in half-point steps, measuring each candidate with PageFonts. wrapText splits the text
 * at its own line breaks and hands each paragraph to wrapParagraph, which greedily takes whole
 * words and falls back to letters for a word wider than the line. fitValue first tries a single
 * line at cell.y (only when the text has no line breaks), then wrapped lines from cell.top.
 * fitBlock only wraps and keeps reserve millimetres free below the last line.
 */
#include "document/textfit.h"

#include "document/pagefonts.h"

#include <QRegularExpression>

namespace zolb::document {

namespace {

// Printers round a font's size to whole dots: a line may come out up to about 1% wider than
// measured, so that much is kept free.
constexpr double kWidthAllowance = 1.01;
// Sizes step down from cell.points: for 10 and a minimum of 6 that is 10, 9.5, … 6, nine tries.
constexpr double kStep = 0.5;
// Lets the minimum size and the bottom edge still pass when repeated subtraction leaves a tiny
// floating-point error.
constexpr double kEpsilon = 1e-9;

// A cell 101 mm wide gives 100 mm of measured room.
double room(const TextCell &cell)
{
    return (cell.right - cell.x) / kWidthAllowance;
}

bool hasBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Returns the first non-space index at or after i, or text.size() when only blanks remain.
qsizetype skipBlanks(const QString &text, qsizetype i)
{
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}

void wrapParagraph(const QString &text, double width, const QString &family, double points, QStringList &lines)
{
    const auto fits = [&](qsizetype start, qsizetype end) {
        return PageFonts::width(text.mid(start, end - start), family, points) <= width;
    };
    qsizetype start = 0;
    while (start < text.size()) {
        // Whole words while they fit.
        qsizetype end = -1;
        // Each pass extends the line by the blanks and the next word. end stays -1 when even the
        // first word is too wide.
        for (qsizetype next = start; next < text.size();) {
            qsizetype wordEnd = skipBlanks(text, next);
            while (wordEnd < text.size() && !text.at(wordEnd).isSpace())
                ++wordEnd;
            if (!fits(start, wordEnd))
                break;
            end = next = wordEnd;
        }
        // A word wider than the line: as many of its letters as fit, one at least.
        if (end < 0) {
            // With "ABCDEFG" and room for "ABC", end stops at 3 and the next line starts at "D".
            // At least one letter is taken, so the loop always advances.
            end = start + 1;
            while (end < text.size() && !text.at(end).isSpace() && fits(start, end + 1))
                ++end;
        }
        lines.append(text.mid(start, end - start));
        // The blanks after the break are dropped rather than starting the next line.
        start = skipBlanks(text, end);
    }
}

} // namespace

QStringList wrapText(const QString &text, double width, const QString &family, double points)
{
    // "\r\n" is listed first so a CR LF pair counts as one break, not two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines;
    for (const QString &paragraph : text.split(breaks)) {
        // An empty paragraph keeps its blank line: "a\n\nb" gives three lines.
        if (paragraph.isEmpty())
            lines.append(QString());
        else
            wrapParagraph(paragraph, width, family, points, lines);
    }
    return lines;
}

FittedText fitValue(const QString &text, const TextCell &cell)
{
    const double width = room(cell);
    if (!hasBreak(text)) {
        for (double points = cell.points; points >= cell.minimum - kEpsilon; points -= kStep) {
            if (PageFonts::width(text, cell.family, points) <= width
                && cell.y + PageFonts::lineHeight(cell.family, points) <= cell.bottom + kEpsilon)
                return { true, points, { text } };
        }
    }
    for (double points = cell.points; points >= cell.minimum - kEpsilon; points -= kStep) {
        const QStringList lines = wrapText(text, width, cell.family, points);
        if (cell.top + lines.size() * PageFonts::lineHeight(cell.family, points) <= cell.bottom + kEpsilon)
            return { true, points, lines };
    }
    // When no size fits, the lines at the minimum size are returned with fits false and may run
    // past the bottom.
    return { false, cell.minimum, wrapText(text, width, cell.family, cell.minimum) };
}

FittedText fitBlock(const QString &text, const TextCell &cell, double reserve)
{
    const double width = room(cell);
    for (double points = cell.points; points >= cell.minimum - kEpsilon; points -= kStep) {
        const QStringList lines = wrapText(text, width, cell.family, points);
        // The reserve is counted below the last line.
        if (cell.top + lines.size() * PageFonts::lineHeight(cell.family, points) + reserve <= cell.bottom + kEpsilon)
            return { true, points, lines };
    }
    return { false, cell.minimum, wrapText(text, width, cell.family, cell.minimum) };
}

} // namespace zolb::document
