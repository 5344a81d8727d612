/*
 * Draws a ListDocument as a paged table. It first measures the row, heading and title line heights
 * (lineHeight reads whatever font is current, hence the font switching) to find where the table
 * starts and how many row slots fit above the bottom gap. Each page then repeats the title,
 * heading lines, column captions and a rule, fills its slots with rows and then closing lines, and
 * prints its page number. A refused newPage or box returns at once with ok still false.
 */
#include "document/listpage.h"

#include <cmath>

namespace zolb::document {

namespace {

constexpr double kLeft = 0;     // the printable area's left edge, behind the device's margin
constexpr double kTop = 12;
constexpr double kBottomGap = 18; // above the paper's lower edge, for the page number
constexpr double kTitlePoints = 12;
constexpr double kHeadingPoints = 9;
constexpr double kRowPoints = 7.5;
const QString kFamily = QStringLiteral("Arial");

double paperHeight(PaperSize paper)
{
    // Letter is 279.4 mm tall, so the bottom limit there is 279.4 − 18 = 261.4 mm.
    return paper == PaperSize::Legal ? 355.6 : 279.4;
}

QString fitted(const QString &text, double widthMm, double points)
{
    const int room = charactersFitting(widthMm, points);
    QString line = text;
    // Line breaks become blanks because print would start a new line at each one and push the text
    // onto the next row.
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // With room 11, a 14-character text becomes its first 10 characters plus "…", 11 in all; a
    // text that fits is returned whole.
    return line.size() <= room ? line : line.left(std::max(0, room - 1)) + QStringLiteral("…");
}

} // namespace

// Example: 20 mm at 7.5 pt gives 20 / (7.5 × 0.3528 × 0.68 ≈ 1.799) ≈ 11.1, so 11 characters; the
// result is never below 1.
int charactersFitting(double widthMm, double points)
{
    // An upper-case text in Arial averages about 0.68 em a character; 1 pt is 0.3528 mm.
    return std::max(1, int(std::floor(widthMm / (points * 0.3528 * 0.68))));
}

ListPageResult drawList(PageDevice &device, const ListDocument &list, PaperSize paper)
{
    ListPageResult result;
    device.setPaperSize(paper);
    device.setPortrait();
    double tableWidth = 0;
    for (const ListColumn &c : list.columns)
        tableWidth += c.width;
    const double bottom = paperHeight(paper) - kBottomGap;

    device.setFont(kFamily, kRowPoints);
    const double rowHeight = device.lineHeight() * 1.15;
    device.setFont(kFamily, kHeadingPoints);
    const double headingHeight = device.lineHeight();
    device.setFont(kFamily, kTitlePoints);
    const double titleHeight = device.lineHeight();
    // The captions sit 1.3 rows above tableTop, below the title and the heading lines plus half a
    // heading line of space.
    const double tableTop = kTop + titleHeight + headingHeight * (list.heading.size() + 0.5) + rowHeight * 1.3;
    const int rowsPerPage = std::max(1, int((bottom - tableTop) / rowHeight));
    const int closingRows = int(list.closing.size());
    // Example: 50 rows, 2 closing lines and 40 slots give ceil(52 / 40) = 2 pages; an empty list
    // still gets one page.
    const int pages = std::max(1, int(std::ceil(double(list.rows.size() + closingRows) / rowsPerPage)));

    int next = 0;
    int nextClosing = 0;
    for (int page = 1; page <= pages; ++page) {
        if (page > 1 && !device.newPage())
            return result;
        device.setFont(kFamily, kTitlePoints);
        device.setPosition(kLeft, kTop);
        device.print(list.title);
        device.setFont(kFamily, kHeadingPoints);
        double y = kTop + titleHeight;
        for (const QString &line : list.heading) {
            device.setPosition(kLeft, y);
            device.print(fitted(line, tableWidth, kHeadingPoints));
            y += headingHeight;
        }
        device.setFont(kFamily, kRowPoints);
        y = tableTop - rowHeight * 1.3;
        double x = kLeft;
        for (const ListColumn &c : list.columns) {
            device.setPosition(x, y);
            device.print(fitted(c.caption, c.width - 1, kRowPoints), false);
            x += c.width;
        }
        // The rule under the captions, 0.2 of a row above the first row.
        if (!device.box(kLeft, tableTop - rowHeight * 0.2, kLeft + tableWidth, tableTop - rowHeight * 0.2))
            return result;
        y = tableTop;
        // A row that ends with continue still moves y down, because the loop's increment runs.
        for (int r = 0; r < rowsPerPage; ++r, y += rowHeight) {
            if (next < list.rows.size()) {
                const QStringList &row = list.rows.at(next++);
                if (row.size() == 1) {
                    if (!device.box(kLeft, y - rowHeight * 0.1, kLeft + tableWidth, y - rowHeight * 0.1))
                        return result;
                    device.setPosition(kLeft, y);
                    device.print(fitted(row.first(), tableWidth, kRowPoints));
                    continue;
                }
                x = kLeft;
                for (int c = 0; c < list.columns.size(); ++c) {
                    const ListColumn &column = list.columns.at(c);
                    const QString text = fitted(row.value(c), column.width - 1, kRowPoints);
                    // Example: 5 characters at 7.5 pt are estimated at 5 × 7.5 × 0.3528 × 0.6 ≈
                    // 7.9 mm, so a 20 mm column shifts the text 20 − 1.5 − 7.9 ≈ 10.6 mm; the
                    // shift is never negative.
                    const double shift = column.alignRight
                        ? std::max(0.0, column.width - 1.5 - text.size() * kRowPoints * 0.3528 * 0.6)
                        : 0;
                    device.setPosition(x + shift, y);
                    device.print(text, false);
                    x += column.width;
                }
            } else if (nextClosing < closingRows) {
                device.setPosition(kLeft, y);
                device.print(fitted(list.closing.at(nextClosing++), tableWidth, kRowPoints));
            }
        }
        device.setFont(kFamily, kRowPoints);
        device.setPosition(kLeft + tableWidth - 30, bottom + 4);
        device.print(QStringLiteral("Página %1 de %2").arg(page).arg(pages));
    }
    result.ok = true;
    result.pages = pages;
    return result;
}

} // namespace zolb::document
