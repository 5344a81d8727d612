#pragma once

#include <QFont>
#include <QString>

namespace zolb::document {

// The page's typefaces and their measures in millimetres. Measures are taken at one fixed
// resolution, so the page is laid out the same on every device and can be checked before
// anything is drawn. Ligatures and other shaping substitutions are off: the text a PDF reader
// copies is the text that was drawn.
class PageFonts
{
public:
    // "Arial" and "Verdana" fall back to Liberation Sans and DejaVu Sans where missing.
    static void installSubstitutes();
    static QFont font(const QString &family, double points);

    static double width(const QString &line, const QString &family, double points);
    static double lineHeight(const QString &family, double points);
    static double ascent(const QString &family, double points);
};

} // namespace zolb::document
