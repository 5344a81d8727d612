#include "document/pagefonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>

namespace zolb::document {

namespace {

constexpr int kReferenceDpi = 1200; // a printer's resolution: sizes round to whole dots here
constexpr double kMmPerInch = 25.4;

QFontMetricsF referenceMetrics(const QString &family, double points)
{
    static const QImage reference = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMetre = qRound(kReferenceDpi / kMmPerInch * 1000);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    return QFontMetricsF(PageFonts::font(family, points), &reference);
}

const QFontMetricsF &metrics(const QString &family, double points)
{
    // The page uses a handful of fonts and measures hundreds of texts: each font's metrics once.
    thread_local QHash<std::pair<QString, double>, QFontMetricsF> cache;
    const std::pair<QString, double> key(family, points);
    auto found = cache.constFind(key);
    if (found == cache.constEnd())
        found = cache.insert(key, referenceMetrics(family, points));
    return *found;
}

constexpr double toMm(double dots)
{
    return dots * kMmPerInch / kReferenceDpi;
}

} // namespace

void PageFonts::installSubstitutes()
{
    static const bool installed = [] {
        const QStringList families = QFontDatabase::families();
        const auto substitute = [&](const QString &family, const QString &standIn) {
            if (!families.contains(family, Qt::CaseInsensitive) && families.contains(standIn, Qt::CaseInsensitive))
                QFont::insertSubstitution(family, standIn);
        };
        substitute(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        substitute(QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"));
        return true;
    }();
    Q_UNUSED(installed);
}

QFont PageFonts::font(const QString &family, double points)
{
    // A QFont made once keeps its resolved typeface; a fresh one is looked up again.
    thread_local QHash<std::pair<QString, double>, QFont> made;
    const std::pair<QString, double> key(family, points);
    if (const auto found = made.constFind(key); found != made.constEnd())
        return *found;
    installSubstitutes();
    QFont font(family);
    font.setPointSizeF(points);
    font.setStyleHint(QFont::SansSerif);
    // Unhinted outlines keep widths proportional to the size on every resolution.
    font.setHintingPreference(QFont::PreferNoHinting);
    // Without shaping "fi" stays two glyphs: a ligature glyph reads back as U+FB01.
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setKerning(false);
    made.insert(key, font);
    return font;
}

double PageFonts::width(const QString &line, const QString &family, double points)
{
    // Without kerning and shaping a line is as wide as its characters one by one: each character's
    // advance is measured once per font, where laying out the whole line shaped it every time.
    // Control characters, combining marks and characters outside the basic plane take the long way.
    const QFontMetricsF &fontMetrics = metrics(family, points);
    thread_local QHash<std::pair<QString, double>, QHash<char16_t, double>> advances;
    QHash<char16_t, double> &known = advances[std::pair<QString, double>(family, points)];
    double dots = 0;
    for (const QChar c : line) {
        const char16_t code = c.unicode();
        if (code < 0x20 || (code >= 0x300 && code < 0x370) || c.isSurrogate() || c.category() == QChar::Mark_NonSpacing)
            return toMm(fontMetrics.horizontalAdvance(line));
        auto found = known.constFind(code);
        if (found == known.constEnd())
            found = known.insert(code, fontMetrics.horizontalAdvance(QString(c)));
        dots += *found;
    }
    return toMm(dots);
}

double PageFonts::lineHeight(const QString &family, double points)
{
    return toMm(metrics(family, points).lineSpacing());
}

double PageFonts::ascent(const QString &family, double points)
{
    return toMm(metrics(family, points).ascent());
}

} // namespace zolb::document
