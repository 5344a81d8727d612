/*
 * Keeps the print cursor shared by the page devices. Positions are kept relative to the margin,
 * and the margin is added only when a line is put down. A text is split at its line breaks, and
 * each piece moves the cursor either down a line or along by its measured width.
 * MeasuredPageDevice reports failures by setting the error text and dropping the document. It also
 * records a refused begin until the document ends or a drawing call stops on it.
 */
#include "document/pagecursor.h"

#include "document/pagefonts.h"

#include <QRegularExpression>

namespace zolb::document {

void PageCursorDevice::setLeftMargin(double millimetres)
{
    // Example: with margin 0 and x 10, a margin of 5 makes x 5, so the paper x stays 5 + 5 = 10.
    m_x += m_margin - millimetres;
    m_margin = millimetres;
}

void PageCursorDevice::setPosition(double x, double y)
{
    m_x = x;
    m_y = y;
}

void PageCursorDevice::setFont(const QString &family, double points)
{
    m_family = family;
    m_points = points;
    fontChanged();
}

void PageCursorDevice::setFontSize(double points)
{
    m_points = points;
    fontChanged();
}

void PageCursorDevice::print(const QString &text, bool endsLine)
{
    // Typed descriptions may carry CR LF, a bare LF or a bare CR: each starts a new line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = text.split(breaks);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool last = i == lines.size() - 1;
        // Every piece except the last ends its line; the last ends it only when endsLine asks.
        const bool ends = !last || endsLine;
        putText(lines.at(i), m_x + m_margin, m_y, ends);
        if (ends) {
            m_x = 0;
            m_y += lineHeight();
        } else {
            m_x += textWidth(lines.at(i));
        }
    }
}

void PageCursorDevice::printNumber(qint64 number, bool endsLine)
{
    print(numberText(number), endsLine);
}

QString PageCursorDevice::numberText(qint64 number)
{
    // 5 gives " 5 " and −5 gives "-5 ": a negative number's minus sign takes the leading blank's
    // place.
    return (number < 0 ? QString() : QStringLiteral(" ")) + QString::number(number) + QLatin1Char(' ');
}

void PageCursorDevice::resetCursor()
{
    m_margin = 0;
    m_x = 0;
    m_y = 0;
    m_family = kDefaultFamily;
    m_points = kDefaultPoints;
    // Called so that a measuring device's line height and ascent follow the default font again.
    fontChanged();
}

bool MeasuredPageDevice::fail(const QString &text)
{
    setError(text);
    abandonDocument();
    return false;
}

double MeasuredPageDevice::textWidth(const QString &line) const
{
    return PageFonts::width(line, fontFamily(), fontSize());
}

void MeasuredPageDevice::fontChanged()
{
    m_ascent = PageFonts::ascent(fontFamily(), fontSize());
    m_lineHeight = PageFonts::lineHeight(fontFamily(), fontSize());
}

bool MeasuredPageDevice::refused()
{
    // The run stops here; its next document tries the device afresh.
    m_beginRefused = false;
    resetCursor();
    return false;
}

bool MeasuredPageDevice::endUnbegunDocument()
{
    const bool wasRefused = m_beginRefused;
    m_beginRefused = false;
    resetCursor();
    // False only when the begin was refused; a document that simply drew nothing ends with true.
    return !wasRefused;
}

} // namespace zolb::document
