#pragma once

#include "document/pagecursor.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPageSize>
#include <QPainter>

#include <map>
#include <optional>
#include <utility>

class QPagedPaintDevice;

namespace zolb::document {

// A page device that draws with QPainter on a paged paint device: a QPdfWriter, a QPrinter.
// Each document is one painter run on the target (begun by the first drawing, ended by
// endDocument), so on a printer every document is a print job of its own.
// Fonts as PageFonts gives them; texts advance by its measures.
class PainterDevice : public MeasuredPageDevice
{
public:
    // Draws on target, which outlives the device.
    PainterDevice(const QString &name, QPagedPaintDevice *target);
    ~PainterDevice() override;

    QString deviceName() const override { return m_name; }

    bool box(double x1, double y1, double x2, double y2) override;
    bool image(const QString &file, double x, double y, double width, double height) override;
    bool picture(const QImage &picture, const QString &name, double x, double y, double width,
                 double height) override;

    void setPaperSize(PaperSize size) override;
    void setPortrait() override;
    bool newPage() override;
    bool endDocument() override;
    void abandonDocument() override;



    bool isDrawing() const { return m_painter.isActive(); }
    // The QFont a family and size are drawn with (after the stand-ins are in place).
    static QFont pageFont(const QString &family, double points);
    // Maps "Arial" and "Verdana" to their metric-compatible stand-ins when they are not installed.
    static void installFontSubstitutes();

protected:
    // For devices that make a fresh target per document (a PDF file each).
    explicit PainterDevice(const QString &name);
    // The target of the next document; nullptr with an error set when there is none.
    virtual QPagedPaintDevice *openTarget();
    // After the painter has ended a completed document.
    virtual bool closeTarget() { return true; }
    // Drops the document being drawn; the painter is still active when this is called and must
    // be ended by it.
    virtual void discardDocument(QPainter &painter);

    void putText(const QString &line, double paperX, double y, bool endsLine) override;
    void fontChanged() override;

private:
    bool ensureDocument();
    double toPixelsX(double mm) const { return mm * m_dotsPerMmX; }
    double toPixelsY(double mm) const { return mm * m_dotsPerMmY; }

    QString m_name;
    QPagedPaintDevice *m_target = nullptr;
    QPagedPaintDevice *m_current = nullptr;
    QPainter m_painter;
    struct DeviceFont {
        QFont font;
        QFontMetricsF metrics; // on the target: where a text's words go
    };
    std::map<std::pair<QString, double>, DeviceFont> m_fonts; // at m_fontsDpi
    int m_fontsDpi = 0;
    const DeviceFont *m_deviceFont = nullptr;
    std::optional<QPageSize> m_pageSize;
    bool m_portrait = false;
    double m_dotsPerMmX = 1;
    double m_dotsPerMmY = 1;
};

} // namespace zolb::document
