#pragma once

#include "document/pagedevice.h"

namespace zolb::document {

// The print position, left margin and font that every page device keeps, and the way a text
// moves the position. Devices say how tall a line is, how wide a text is and how to put it down.
class PageCursorDevice : public PageDevice
{
public:
    void setLeftMargin(double millimetres) override;
    double leftMargin() const override { return m_margin; }
    void setPosition(double x, double y) override;
    void setX(double x) override { m_x = x; }
    void setY(double y) override { m_y = y; }
    double x() const override { return m_x; }
    double y() const override { return m_y; }

    void setFont(const QString &family, double points) override;
    void setFontSize(double points) override;
    QString fontFamily() const override { return m_family; }
    double fontSize() const override { return m_points; }

    void print(const QString &text, bool endsLine = true) override;
    void printNumber(qint64 number, bool endsLine = true) override;

    // " 5 ", "-5 ": the sign's place, plain decimal, one blank behind.
    static QString numberText(qint64 number);
    // The typeface every device starts with.
    static inline const QString kDefaultFamily = QStringLiteral("Arial");
    static constexpr double kDefaultPoints = 10;

protected:
    PageCursorDevice() = default;
    // Back to the state of a fresh document's first page.
    void resetCursor();

    virtual double textWidth(const QString &line) const = 0; // mm, current font
    // One line of text, its cell's top-left at (paperX, y); paperX already includes the margin.
    virtual void putText(const QString &line, double paperX, double y, bool endsLine) = 0;
    virtual void fontChanged() {}

private:
    double m_margin = 0;
    double m_x = 0;
    double m_y = 0;
    QString m_family = kDefaultFamily;
    double m_points = kDefaultPoints;
};

// A device that draws for real (a printer, a PDF file): its lines and widths are the page's own
// measures, the same on every such device, and a failing operation drops the document it was on.
// Calls place(start, end) for each run of non-blank characters of line, in order: the devices put a
// text word by word, each where the page's measures of what comes before it say.
template<typename Place>
void forEachWord(const QString &line, Place &&place)
{
    qsizetype start = 0;
    while (start < line.size()) {
        while (start < line.size() && line.at(start).isSpace())
            ++start;
        qsizetype end = start;
        while (end < line.size() && !line.at(end).isSpace())
            ++end;
        if (end > start)
            place(start, end);
        start = end;
    }
}

class MeasuredPageDevice : public PageCursorDevice
{
public:
    QString errorString() const override { return m_error; }
    double lineHeight() const override { return m_lineHeight; }

protected:
    MeasuredPageDevice() = default;
    void setError(const QString &text) { m_error = text; }
    // Sets the error and abandons the document; false, for the caller to return.
    bool fail(const QString &text);

    double textWidth(const QString &line) const override;
    // Devices that resolve more per font call this first.
    void fontChanged() override;
    double ascent() const { return m_ascent; } // mm, current font

    // A device that refused to begin a document draws nothing more of it: each drawing call stops
    // with refused(), and the document's end reports the refusal. The next document tries afresh.
    bool beginRefused() const { return m_beginRefused; }
    bool refuseBegin()
    {
        m_beginRefused = true;
        return false;
    }
    bool refused();
    // Ends a document that never began: nothing is output, and only a refused one is an error.
    bool endUnbegunDocument();
    void forgetRefusal() { m_beginRefused = false; }

private:
    double m_ascent = 0;     // mm
    double m_lineHeight = 0; // mm
    QString m_error;
    bool m_beginRefused = false;
};

} // namespace zolb::document
