#pragma once

#include <QString>
#include <QStringList>

namespace zolb::document {

// The smallest size a value is drawn at.
constexpr double kMinimumPoints = 6;

// The room a value has on the page, in millimetres, and the size it is drawn at when it fits.
struct TextCell {
    double x = 0;      // left end of every line
    double y = 0;      // top of the value when it is drawn on one line
    double right = 0;  // no line reaches past this
    double top = 0;    // top of the first line when the value takes several
    double bottom = 0; // no line reaches below this
    QString family;
    double points = 10;
    double minimum = kMinimumPoints; // the smallest size this value may take
};

struct FittedText {
    bool fits = false;
    double points = 0;
    QStringList lines;
};

// The text in lines no wider than width (mm): broken at blanks, a word longer than a line at its
// letters. The text's own line breaks stay; blanks at a break are dropped.
QStringList wrapText(const QString &text, double width, const QString &family, double points);

// A value on one line, smaller when needed down to the minimum; then, where the cell is tall
// enough, on several lines at the largest size they fit at.
FittedText fitValue(const QString &text, const TextCell &cell);

// A block of text (the route): as many lines as the cell holds, smaller when needed, with room
// for one more line of reserve millimetres below the last.
FittedText fitBlock(const QString &text, const TextCell &cell, double reserve);

} // namespace zolb::document
