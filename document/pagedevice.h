#pragma once

#include <QImage>
#include <QString>

namespace zolb::document {

// Paper codes of the print dialog.
enum class PaperSize { Letter = 1, Legal = 5 };

// Where a page is drawn: millimetres from the top-left of the printable area, y downwards.
// Texts are placed by the top-left corner of their first character. Operations that fail
// (an image that cannot be loaded, a device that refuses) return false and leave errorString().
class PageDevice
{
public:
    virtual ~PageDevice() = default;

    virtual QString deviceName() const = 0;

    // With m > 0, x = 0 lies m mm right of the printable area's left edge. Positions, boxes and
    // images are given in this scale. Changing the margin keeps the print position where it is on
    // the paper (its x in the new scale changes by the difference).
    virtual void setLeftMargin(double millimetres) = 0;
    virtual double leftMargin() const = 0;
    virtual void setPosition(double x, double y) = 0;
    virtual void setX(double x) = 0;
    virtual void setY(double y) = 0;
    virtual double x() const = 0;
    virtual double y() const = 0;

    virtual void setFont(const QString &family, double points) = 0;
    virtual void setFontSize(double points) = 0; // keeps the typeface
    virtual QString fontFamily() const = 0;
    virtual double fontSize() const = 0;
    // How far a text that ends its line moves the position down, in the current font (mm).
    virtual double lineHeight() const = 0;

    // A text that ends its line leaves the position at x = 0, one line lower; one that stays
    // leaves it right behind its last character. CR LF inside a text starts a new line.
    virtual void print(const QString &text, bool endsLine = true) = 0;
    // A number in print form: one blank, plain decimal, one blank (" 5 ").
    virtual void printNumber(qint64 number, bool endsLine = true) = 0;

    // Outlined, unfilled, thinnest black line; equal x or equal y draws a straight line.
    virtual bool box(double x1, double y1, double x2, double y2) = 0;
    // A JPEG file stretched to the rectangle.
    virtual bool image(const QString &file, double x, double y, double width, double height) = 0;
    // A picture already in memory, stretched to the rectangle; name stands for it in errors and records.
    virtual bool picture(const QImage &picture, const QString &name, double x, double y, double width,
                         double height) = 0;

    virtual void setPaperSize(PaperSize size) = 0;
    virtual void setPortrait() = 0;
    // Starts another page of the same document (a list longer than one page); what follows is drawn on it.
    // A device that holds one page per document refuses.
    virtual bool newPage() { return false; }
    // Outputs everything drawn since the last end as one document.
    virtual bool endDocument() = 0;
    // Drops what was drawn since the last end without outputting it. A failing box or image
    // does this by itself: a run that stops on an error never prints half a page later on.
    virtual void abandonDocument() {}

    virtual QString errorString() const = 0;
};

} // namespace zolb::document
