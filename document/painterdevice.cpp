#include "document/painterdevice.h"

#include "document/pagefonts.h"
#include "document/picturecache.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPen>

namespace zolb::document {

namespace {

constexpr double kMmPerInch = 25.4;
// Pictures from files are drawn at this many dots per inch of the paper, or their own when fewer.
constexpr double kPictureDpi = 200;

} // namespace

void PainterDevice::installFontSubstitutes()
{
    PageFonts::installSubstitutes();
}

QFont PainterDevice::pageFont(const QString &family, double points)
{
    return PageFonts::font(family, points);
}

PainterDevice::PainterDevice(const QString &name, QPagedPaintDevice *target)
    : m_name(name), m_target(target)
{
    installFontSubstitutes();
    fontChanged();
}

PainterDevice::PainterDevice(const QString &name) : PainterDevice(name, nullptr) {}

PainterDevice::~PainterDevice()
{
    // A document nobody ended was never complete: it is not output.
    if (m_painter.isActive())
        discardDocument(m_painter);
}

QPagedPaintDevice *PainterDevice::openTarget()
{
    if (!m_target)
        setError(QStringLiteral("El dispositivo %1 no está disponible").arg(m_name));
    return m_target;
}

void PainterDevice::discardDocument(QPainter &painter)
{
    painter.end();
}

bool PainterDevice::ensureDocument()
{
    if (m_painter.isActive())
        return true;
    if (beginRefused())
        return false;
    QPagedPaintDevice *target = openTarget();
    if (target) {
        if (m_pageSize)
            target->setPageSize(*m_pageSize);
        if (m_portrait)
            target->setPageOrientation(QPageLayout::Portrait);
        if (!m_painter.begin(target)) {
            closeTarget();
            setError(QStringLiteral("El dispositivo %1 no acepta la impresión").arg(m_name));
            target = nullptr;
        }
    }
    if (!target)
        return refuseBegin();
    m_current = target;
    m_dotsPerMmX = target->logicalDpiX() / kMmPerInch;
    m_dotsPerMmY = target->logicalDpiY() / kMmPerInch;
    m_painter.setPen(QPen(Qt::black, 0));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
    fontChanged();
    return true;
}

void PainterDevice::fontChanged()
{
    MeasuredPageDevice::fontChanged();
    m_deviceFont = nullptr;
    if (!m_painter.isActive())
        return;
    // A page switches between a few fonts hundreds of times: each is resolved on the target once.
    const int dpi = m_current->logicalDpiY();
    if (dpi != m_fontsDpi) {
        m_fonts.clear();
        m_fontsDpi = dpi;
    }
    const std::pair<QString, double> key(fontFamily(), fontSize());
    auto found = m_fonts.find(key);
    if (found == m_fonts.end()) {
        const QFont font(pageFont(fontFamily(), fontSize()), m_current);
        found = m_fonts.emplace(key, DeviceFont{ font, QFontMetricsF(font, m_current) }).first;
    }
    m_deviceFont = &found->second;
    m_painter.setFont(m_deviceFont->font);
}

void PainterDevice::putText(const QString &line, double paperX, double y, bool endsLine)
{
    Q_UNUSED(endsLine);
    if (!ensureDocument() || line.isEmpty())
        return;
    // Blanks are left out and the words drawn at their places: the PDF's text map gives the blank
    // glyph the first character the font maps to it, a TAB. Readers see the gap as a blank.
    const QFontMetricsF &metrics = m_deviceFont->metrics;
    const double baseline = toPixelsY(y + ascent());
    // Without kerning or shaping a text is as wide as its pieces: each piece is measured once.
    double offset = 0;
    qsizetype measured = 0;
    forEachWord(line, [&](qsizetype start, qsizetype end) {
        if (start > measured)
            offset += metrics.horizontalAdvance(QStringView(line).mid(measured, start - measured).toString());
        measured = start;
        m_painter.drawText(QPointF(toPixelsX(paperX) + offset, baseline), line.mid(start, end - start));
    });
}

bool PainterDevice::newPage()
{
    if (!ensureDocument())
        return refused();
    if (!m_current->newPage())
        return fail(QStringLiteral("El dispositivo %1 no pudo empezar otra página").arg(m_name));
    return true;
}

bool PainterDevice::box(double x1, double y1, double x2, double y2)
{
    if (!ensureDocument())
        return refused();
    const double margin = leftMargin();
    const QPointF a(toPixelsX(x1 + margin), toPixelsY(y1));
    const QPointF b(toPixelsX(x2 + margin), toPixelsY(y2));
    if (x1 == x2 || y1 == y2)
        m_painter.drawLine(a, b);
    else
        m_painter.drawRect(QRectF(a, b).normalized());
    return true;
}

bool PainterDevice::image(const QString &file, double x, double y, double width, double height)
{
    if (!ensureDocument())
        return refused();
    // Kept at the size it is drawn at: the PDF writer encodes a picture again in every document,
    // and a logo needs no more dots than a good print of it.
    const QSize dots(qRound(width / kMmPerInch * kPictureDpi), qRound(height / kMmPerInch * kPictureDpi));
    const QImage loaded = PictureCache::shared().picture(QFileInfo(file).absoluteFilePath(), dots);
    if (loaded.isNull())
        return fail(QStringLiteral("No se pudo cargar la imagen %1").arg(file));
    return picture(loaded, file, x, y, width, height);
}

bool PainterDevice::picture(const QImage &picture, const QString &name, double x, double y, double width,
                            double height)
{
    if (!ensureDocument())
        return refused();
    if (picture.isNull())
        return fail(QStringLiteral("No se pudo cargar la imagen %1").arg(name));
    const double margin = leftMargin();
    m_painter.drawImage(QRectF(QPointF(toPixelsX(x + margin), toPixelsY(y)),
                               QPointF(toPixelsX(x + margin + width), toPixelsY(y + height))),
                        picture);
    return true;
}

void PainterDevice::setPaperSize(PaperSize size)
{
    m_pageSize = QPageSize(size == PaperSize::Legal ? QPageSize::Legal : QPageSize::Letter);
    if (m_painter.isActive())
        m_current->setPageSize(*m_pageSize); // takes effect on the next page
}

void PainterDevice::setPortrait()
{
    m_portrait = true;
    if (m_painter.isActive())
        m_current->setPageOrientation(QPageLayout::Portrait);
}

bool PainterDevice::endDocument()
{
    if (!m_painter.isActive())
        return endUnbegunDocument();
    const bool ended = m_painter.end();
    const bool closed = closeTarget();
    m_current = nullptr;
    resetCursor();
    if (!ended)
        setError(QStringLiteral("El dispositivo %1 no pudo terminar el documento").arg(m_name));
    return ended && closed;
}

void PainterDevice::abandonDocument()
{
    if (m_painter.isActive())
        discardDocument(m_painter);
    m_current = nullptr;
    forgetRefusal();
    resetCursor();
}

} // namespace zolb::document
