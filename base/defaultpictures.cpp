/*
 * Draws the program folder's stock pictures in code and saves them. One table pairs each relative
 * file name with a drawing function and an image format. The listing function reads only the
 * names, and the writing function draws and saves each entry in table order. Each picture is drawn
 * only when it is about to be saved.
 */
#include "base/defaultpictures.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <vector>

namespace zolb::base {

namespace {

const QColor kInk(20, 40, 90);
const QColor kAccent(0, 110, 160);

// RGB32 has no alpha channel, so every picture started here is opaque; the default ground is
// white.
QImage canvas(int width, int height, const QColor &fill = Qt::white)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

void drawCentred(QPainter &p, const QRect &area, const QString &text, int pixelSize, const QColor &colour)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text);
}

QImage background()
{
    QImage image = canvas(1200, 800);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, 0, 800);
    gradient.setColorAt(0, QColor(210, 225, 240));
    gradient.setColorAt(1, QColor(150, 180, 210));
    p.fillRect(image.rect(), gradient);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 90), 40));
    // The ellipse's rectangle starts below the top and reaches past the edges, so only its upper
    // curve shows as a pale band. Qt angles are in sixteenths of a degree, so 180 * 16 is half a
    // turn.
    p.drawArc(QRect(-300, 450, 1800, 900), 0, 180 * 16);
    drawCentred(p, QRect(0, 300, 1200, 200), QStringLiteral("ZOLB"), 140, QColor(255, 255, 255, 120));
    return image;
}

QImage icon(const QString &letters, const QColor &colour)
{
    // ARGB32 filled with transparency leaves the corners outside the rounded square see-through.
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(QPen(colour.darker(150), 2));
    p.drawRoundedRect(QRectF(3, 3, 42, 42), 8, 8);
    // One letter is drawn at 24 pixels, and two or more at 16 so they still fit the 48-pixel
    // square.
    drawCentred(p, image.rect(), letters, letters.size() > 1 ? 16 : 24, Qt::white);
    return image;
}

QImage logo(int width, int height, const QString &text)
{
    QImage image = canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 6));
    p.drawRoundedRect(QRectF(4, 4, width - 8, height - 8), 16, 16);
    // The text height is a fifth of the picture's height: 68 pixels for the 340-pixel logo.
    drawCentred(p, image.rect().adjusted(12, 12, -12, -12), text, height / 5, kInk);
    return image;
}

QImage signature()
{
    QImage image = canvas(600, 200);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 5, Qt::SolidLine, Qt::RoundCap));
    QPainterPath stroke(QPointF(40, 140));
    stroke.cubicTo(120, 20, 160, 180, 240, 90);
    stroke.cubicTo(300, 30, 340, 170, 420, 100);
    stroke.cubicTo(470, 60, 520, 120, 560, 80);
    p.drawPath(stroke);
    p.drawLine(40, 170, 560, 170);
    return image;
}

QImage backSide()
{
    QImage image = canvas(1600, 2000);
    QPainter p(&image);
    p.setPen(QPen(kInk, 8));
    p.drawRect(QRect(40, 40, 1520, 1920));
    drawCentred(p, QRect(40, 80, 1520, 120), QStringLiteral("CONDICIONES DEL SERVICIO"), 60, kInk);
    p.setPen(QPen(QColor(160, 170, 190), 3));
    // A ruled line every 60 pixels from y 260 while below 1900: 28 lines, the last at 1880.
    for (int y = 260; y < 1900; y += 60)
        p.drawLine(120, y, 1480, y);
    return image;
}

struct Picture {
    const char *name;
    std::function<QImage()> draw;
    const char *format;
};

const std::vector<Picture> &pictures()
{
    // A function-local static, built on first use and shared by both public functions, so the
    // names listed and the files written come from one list in one order.
    static const std::vector<Picture> all = {
        { "fondo1.jpg", background, "JPG" },
        { "fuentes/expedir.ico", [] { return icon(QStringLiteral("Z"), kAccent); }, "ICO" },
        { "fuentes/cliente.ico", [] { return icon(QStringLiteral("C"), QColor(40, 140, 80)); }, "ICO" },
        { "fuentes/conductor.ico", [] { return icon(QStringLiteral("D"), QColor(150, 90, 30)); }, "ICO" },
        { "fuentes/vehiculo.ico", [] { return icon(QStringLiteral("V"), QColor(120, 60, 150)); }, "ICO" },
        { "fuentes/empresa.ico", [] { return icon(QStringLiteral("E"), QColor(60, 60, 60)); }, "ICO" },
        { "fuentes/vencimientos.ico", [] { return icon(QStringLiteral("!"), QColor(200, 40, 40)); }, "ICO" },
        { "fuentes/libro.ico", [] { return icon(QStringLiteral("L"), QColor(40, 90, 160)); }, "ICO" },
        { "fuentes/reverso.ico", [] { return icon(QStringLiteral("R"), QColor(30, 100, 120)); }, "ICO" },
        { "fuentes/consulta.ico", [] { return icon(QStringLiteral("?"), QColor(200, 130, 0)); }, "ICO" },
        { "fuentes/salir.ico", [] { return icon(QStringLiteral("X"), QColor(180, 30, 30)); }, "ICO" },
        { "logovigilado.jpg", [] { return logo(760, 340, QStringLiteral("VIGILADO")); }, "JPG" },
        { "logo.jpg", [] { return logo(900, 600, QStringLiteral("LOGO")); }, "JPG" },
        { "logomin.jpg", [] { return logo(1000, 260, QStringLiteral("TRANSPORTE")); }, "JPG" },
        { "firma.jpg", signature, "JPG" },
        { "reverso.jpg", backSide, "JPG" },
    };
    return all;
}

} // namespace

QStringList defaultPictureNames()
{
    QStringList names;
    for (const Picture &picture : pictures())
        names << QLatin1String(picture.name);
    return names;
}

bool writeDefaultPictures(const QString &folder, QString *failed)
{
    const QDir dir(folder);
    for (const Picture &picture : pictures()) {
        const QString path = dir.filePath(QLatin1String(picture.name));
        // The subfolder, such as fuentes, is made first, and mkpath also succeeds when it already
        // exists. save replaces a file already at that path. Quality 90 matters for the JPG files.
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !picture.draw().save(path, picture.format, 90)) {
            if (failed)
                *failed = path;
            // Stops at the first failure: pictures earlier in the table are already written, and
            // later ones are not attempted.
            return false;
        }
    }
    return true;
}

} // namespace zolb::base
