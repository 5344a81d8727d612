/*
 * Writes pages as a PDF 1.4 document held in memory until the end. Text, box and image calls
 * append content operators to the current page's stream; newPage() moves that stream into
 * m_earlierPages. Fonts are embedded as Type0 fonts whose TrueType subsets come from
 * PdfFontProgram instances, one per family, that every document in the process shares. Pictures
 * become image XObjects: JPEG bytes from PictureCache for files, flate-compressed dots for
 * QImages. ensureDocument() opens the target before any drawing call records content, and
 * endDocument() serializes everything with documentBytes(), writes it in one call and clears the
 * per-document state.
 */
#include "document/pdfpagewriter.h"

#include "document/pagefonts.h"
#include "document/picturecache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QIODevice>
#include <QMutex>
#include <QMutexLocker>
#include <QRawFont>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace zolb::document {

namespace {

constexpr double kMmPerInch = 25.4;
// Points per millimetre, about 2.8346; a 215.9 mm letter width gives 612 points, the MediaBox
// width used below.
constexpr double kPointsPerMm = 72 / kMmPerInch;
// Pictures from files are drawn at this many dots per inch of the paper, or their own when fewer.
constexpr double kPictureDpi = 200;

// Big-endian read as font tables store it, e.g. bytes 01 02 give 258; a read past the end gives 0
// instead of touching memory outside the array.
quint16 u16(const QByteArray &data, qsizetype at)
{
    if (at + 2 > data.size())
        return 0;
    return quint16((quint8(data[at]) << 8) | quint8(data[at + 1]));
}

// Same two bytes taken as signed, so FF FF gives -1, as font fields such as yMin and descender
// need.
qint16 s16(const QByteArray &data, qsizetype at)
{
    return qint16(u16(data, at));
}

// Two 16-bit halves; a half lying past the end of the data reads as 0.
quint32 u32(const QByteArray &data, qsizetype at)
{
    return (quint32(u16(data, at)) << 16) | u16(data, at + 2);
}

// Unchecked big-endian write: the caller must make sure at + 2 is within the array, as the fixed
// header offsets used below are.
void put16(QByteArray &data, qsizetype at, quint16 value)
{
    data[at] = char(value >> 8);
    data[at + 1] = char(value);
}

void append16(QByteArray &out, quint16 value)
{
    out.append(char(value >> 8)).append(char(value));
}

void append32(QByteArray &out, quint32 value)
{
    append16(out, quint16(value >> 16));
    append16(out, quint16(value));
}

// Sum of big-endian 32-bit words, wrapping modulo 2^32, with a short tail padded by zero bytes:
// five bytes 01 02 03 04 05 sum to 0x01020304 + 0x05000000.
quint32 tableChecksum(const QByteArray &data)
{
    quint32 sum = 0;
    const qsizetype whole = data.size() & ~qsizetype(3);
    for (qsizetype i = 0; i < whole; i += 4)
        sum += u32(data, i);
    if (whole < data.size()) {
        quint32 last = 0;
        for (qsizetype i = whole; i < whole + 4; ++i)
            last = (last << 8) | (i < data.size() ? quint8(data[i]) : 0);
        sum += last;
    }
    return sum;
}

// zlib data as a FlateDecode stream holds it (qCompress puts the length in front).
QByteArray flate(const QByteArray &data, int level = 6)
{
    return qCompress(data, level).mid(4);
}

// A number in a PDF: at most three decimals, no exponent.
void appendNumber(QByteArray &out, double value)
{
    const qint64 thousandths = qRound64(value * 1000);
    if (thousandths < 0)
        out.append('-');
    const quint64 magnitude = quint64(thousandths < 0 ? -thousandths : thousandths);
    out.append(QByteArray::number(magnitude / 1000));
    if (const quint64 fraction = magnitude % 1000) {
        char digits[5] = { '.', char('0' + fraction / 100), char('0' + fraction / 10 % 10), char('0' + fraction % 10), 0 };
        int length = 4;
        // Trailing zeros are dropped from ".500"; the loop cannot reach the point, because a
        // fraction that is not zero has at least one digit that is not zero.
        while (digits[length - 1] == '0')
            --length;
        out.append(digits, length);
    }
}

// Each number is followed by a space, then the operator and a newline: {1, 2} with "m" gives "1 2
// m".
void appendNumbers(QByteArray &out, std::initializer_list<double> values, const char *op)
{
    for (const double value : values) {
        appendNumber(out, value);
        out.append(' ');
    }
    out.append(op).append('\n');
}

// Four uppercase hex digits of the low 16 bits, e.g. 0x41 gives "0041"; any higher bits are
// dropped, which suits glyph ids and UTF-16 units.
QByteArray hex4(quint32 value)
{
    static const char digits[] = "0123456789ABCDEF";
    QByteArray out(4, '0');
    for (int i = 3; i >= 0; --i, value >>= 4)
        out[i] = digits[value & 15];
    return out;
}

// A text string of the document information: UTF-16BE with its byte-order mark.
QByteArray textString(const QString &text)
{
    QByteArray out("<FEFF");
    for (const QChar c : text)
        out.append(hex4(c.unicode()));
    return out.append('>');
}

} // namespace

// A TrueType font as the page embeds it: its tables read once, its subsets made per set of glyphs.
class PdfFontProgram
{
public:
    explicit PdfFontProgram(const QRawFont &raw) : m_raw(raw)
    {
        // Tables are copied once here, so building subsets later reads only these arrays and not
        // the QRawFont.
        m_head = raw.fontTable("head");
        m_hhea = raw.fontTable("hhea");
        m_maxp = raw.fontTable("maxp");
        m_hmtx = raw.fontTable("hmtx");
        m_glyf = raw.fontTable("glyf");
        const QByteArray loca = raw.fontTable("loca");
        // Optional tables are carried into every subset unchanged when the font has them.
        for (const char *tag : { "cvt ", "fpgm", "prep", "OS/2" }) {
            const QByteArray table = raw.fontTable(tag);
            if (!table.isEmpty())
                m_extra.append({ QByteArray(tag), table });
        }
        // The minimum sizes cover the fixed offsets read below: head byte 50, hhea byte 34 and
        // maxp byte 4.
        m_valid = m_head.size() >= 54 && m_hhea.size() >= 36 && m_maxp.size() >= 6 && !m_glyf.isEmpty();
        if (!m_valid)
            return;
        // unitsPerEm sits at head offset 18; the floor of 16 keeps the scales below finite when
        // the field reads 0.
        m_unitsPerEm = std::max<int>(16, u16(m_head, 18));
        m_numGlyphs = u16(m_maxp, 4);
        m_numHMetrics = std::max<int>(1, u16(m_hhea, 34));
        // indexToLocFormat at head offset 50: 1 means 32-bit loca entries, otherwise 16-bit
        // entries that store half the offset, hence the doubling below.
        const bool longOffsets = s16(m_head, 50) == 1;
        m_offsets.resize(m_numGlyphs + 1);
        for (int g = 0; g <= m_numGlyphs; ++g)
            m_offsets[g] = longOffsets ? u32(loca, g * 4) : quint32(u16(loca, g * 2)) * 2;
        // The font stays valid only if loca really holds numGlyphs + 1 entries; the loop above
        // already filled any missing ones with zeros, because the readers return 0 past the end.
        m_valid = quint32(loca.size()) >= quint32(m_numGlyphs + 1) * (longOffsets ? 4 : 2);
        // The checksum of the whole file is left to readers.
        m_head[8] = m_head[9] = m_head[10] = m_head[11] = 0;
        // Only printable ASCII without PDF delimiters survives, so "Noto Sans" + "Bold" gives
        // NotoSansBold and any accented letters are dropped.
        QString name = raw.familyName() + raw.styleName();
        name.remove(QLatin1Char(' '));
        for (const QChar c : name)
            if (c.unicode() > 32 && c.unicode() < 127 && !std::strchr("()<>[]{}/%#", char(c.unicode())))
                m_name.append(char(c.unicode()));
        // Metrics are scaled to the 1000 units per em that PDF font descriptors use: with 2048
        // units, a yMin of -500 becomes -244.140625 and is printed as -244.141.
        const double scale = 1000.0 / m_unitsPerEm;
        m_bbox = { s16(m_head, 36) * scale, s16(m_head, 38) * scale, s16(m_head, 40) * scale, s16(m_head, 42) * scale };
        m_ascent = s16(m_hhea, 4) * scale;
        m_descent = s16(m_hhea, 6) * scale;
        m_capHeight = m_ascent;
        // The OS/2 cap height at offset 88 exists only from table version 2 on; otherwise the
        // ascent stands in for it.
        for (const auto &[tag, table] : m_extra)
            if (tag == "OS/2" && u16(table, 0) >= 2 && table.size() >= 90)
                m_capHeight = s16(table, 88) * scale;
    }

    bool isValid() const { return m_valid; }
    QByteArray name() const { return m_name; }

    // Looks up the glyph of one code point, caching the answer; a code with no glyph, or an id
    // beyond the font's glyph count, maps to glyph 0.
    quint16 glyph(char32_t code)
    {
        // The lock is needed because one program serves every document in the process, whatever
        // thread it runs on.
        QMutexLocker lock(&m_mutex);
        auto found = m_glyphs.constFind(code);
        if (found == m_glyphs.constEnd()) {
            const QList<quint32> ids = m_raw.glyphIndexesForString(QString::fromUcs4(&code, 1));
            const quint32 id = ids.isEmpty() ? 0 : ids.first();
            found = m_glyphs.insert(code, quint16(id < quint32(m_numGlyphs) ? id : 0));
        }
        return *found;
    }

    // Advance in thousandths of the em.
    int width(quint16 glyph) const
    {
        const int index = std::min<int>(glyph, m_numHMetrics - 1);
        return qRound(u16(m_hmtx, index * 4) * 1000.0 / m_unitsPerEm);
    }

    // The font file holding the glyphs given (and those their composites use), flate-compressed;
    // the last one made is kept, since a run of pages uses the same glyphs again and again.
    std::pair<QByteArray, qsizetype> subset(const std::set<quint16> &used)
    {
        QMutexLocker lock(&m_mutex);
        // The cache key is the set asked for, not the set widened by composites, so an equal
        // request returns the same bytes without rebuilding.
        if (used == m_lastUsed && !m_lastSubset.isEmpty())
            return { m_lastSubset, m_lastLength };
        // Glyph 0 is always kept, and the components of composites are added until none are new:
        // with used {3, 36}, where 36 is built from 3 and 70, the set becomes {0, 3, 36, 70} and
        // the font has 71 glyphs.
        std::set<quint16> all = used;
        all.insert(0);
        std::vector<quint16> pending(all.begin(), all.end());
        while (!pending.empty()) {
            const quint16 g = pending.back();
            pending.pop_back();
            for (const quint16 part : components(g))
                if (all.insert(part).second)
                    pending.push_back(part);
        }
        // Glyphs keep their ids, and the font ends at the last one used: the others before it are
        // empty and have no advance, which compresses to almost nothing. A reader then unpacks and
        // parses a few kilobytes instead of indexes over every glyph of the font.
        const int numGlyphs = std::min<int>(m_numGlyphs, *all.rbegin() + 1);
        const int numHMetrics = std::min(m_numHMetrics, numGlyphs);
        QByteArray glyf;
        std::vector<quint32> offsets;
        offsets.reserve(numGlyphs + 1);
        // Bytes of glyphs left out stay zero, giving them a zero advance and bearing.
        QByteArray hmtx(qsizetype(numHMetrics) * 4 + qsizetype(numGlyphs - numHMetrics) * 2, '\0');
        for (int g = 0; g < numGlyphs; ++g) {
            offsets.push_back(quint32(glyf.size()));
            if (all.count(quint16(g))) {
                glyf.append(glyphData(quint16(g)));
                // Padding to four bytes keeps every offset even, so the halved short form below is
                // exact.
                while (glyf.size() % 4)
                    glyf.append('\0');
                // The subset keeps either all the long metrics or only long ones, so a glyph's
                // metrics sit where they sat in the font.
                const qsizetype at = g < numHMetrics ? g * 4 : numHMetrics * 4 + (g - numHMetrics) * 2;
                const qsizetype size = g < numHMetrics ? 4 : 2;
                // The bounds check leaves zero metrics when the font's hmtx is shorter than the
                // glyph count implies.
                if (at + size <= m_hmtx.size())
                    std::copy_n(m_hmtx.constData() + at, size, hmtx.data() + at);
            }
        }
        offsets.push_back(quint32(glyf.size()));
        // Short offsets (halved) when the glyphs fit in them: half the index to store.
        const bool shortOffsets = glyf.size() < 0x20000;
        QByteArray head = m_head;
        put16(head, 50, shortOffsets ? 0 : 1);
        QByteArray loca;
        loca.reserve(offsets.size() * 4);
        for (const quint32 offset : offsets) {
            if (shortOffsets)
                append16(loca, quint16(offset / 2));
            else
                append32(loca, offset);
        }

        QList<std::pair<QByteArray, QByteArray>> tables = m_extra;
        QByteArray hhea = m_hhea;
        put16(hhea, 34, quint16(numHMetrics));
        QByteArray maxp = m_maxp;
        put16(maxp, 4, quint16(numGlyphs));
        tables.append({ "head", head });
        tables.append({ "hhea", hhea });
        tables.append({ "maxp", maxp });
        tables.append({ "hmtx", hmtx });
        tables.append({ "loca", loca });
        tables.append({ "glyf", glyf });
        // The table directory must be in ascending tag order; the byte order puts "OS/2" before
        // the lowercase tags, and tags never repeat, so the data never decides the order.
        std::sort(tables.begin(), tables.end());
        const quint16 count = quint16(tables.size());
        // searchRange, entrySelector and rangeShift come from the largest power of two not above
        // the table count: 10 tables give power 8, log 3, searchRange 128 and rangeShift 32.
        quint16 power = 1, log = 0;
        while (power * 2 <= count) {
            power *= 2;
            ++log;
        }
        QByteArray file;
        append32(file, 0x00010000);
        append16(file, count);
        append16(file, power * 16);
        append16(file, log);
        append16(file, count * 16 - power * 16);
        // Table data starts after the 12-byte header and one 16-byte directory entry per table,
        // and each table starts on a four-byte boundary, matching the padding written below.
        quint32 offset = 12 + 16 * count;
        for (const auto &[tag, data] : tables) {
            file.append(tag);
            append32(file, tableChecksum(data));
            append32(file, offset);
            append32(file, quint32(data.size()));
            offset += (data.size() + 3) & ~qsizetype(3);
        }
        for (const auto &[tag, data] : tables) {
            file.append(data);
            while (file.size() % 4)
                file.append('\0');
        }
        m_lastUsed = used;
        m_lastSubset = flate(file);
        m_lastLength = file.size();
        return { m_lastSubset, m_lastLength };
    }

    std::array<double, 4> bbox() const { return m_bbox; }
    double ascent() const { return m_ascent; }
    double descent() const { return m_descent; }
    double capHeight() const { return m_capHeight; }

private:
    QByteArray glyphData(quint16 g) const
    {
        // An empty range marks a glyph with no outline; a range beyond glyf yields nothing instead
        // of reading outside it.
        const quint32 begin = m_offsets[g];
        const quint32 end = m_offsets[g + 1];
        if (end <= begin || end > quint32(m_glyf.size()))
            return {};
        return m_glyf.mid(begin, end - begin);
    }

    // The glyphs a composite glyph is made of.
    QList<quint16> components(quint16 g) const
    {
        const QByteArray data = glyphData(g);
        QList<quint16> parts;
        // A glyph with a negative contour count is a composite; its component records follow the
        // 10-byte glyph header.
        if (data.size() < 10 || s16(data, 0) >= 0)
            return parts;
        qsizetype at = 10;
        for (;;) {
            if (at + 4 > data.size())
                break;
            const quint16 flags = u16(data, at);
            parts.append(u16(data, at + 2));
            // Each record has flags and a glyph index, then two arguments of two bytes each when
            // flag 0x0001 is set, or of one byte each otherwise.
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            // Then a transform of one scale (0x0008), two scales (0x0040) or a 2x2 matrix
            // (0x0080); flag 0x0020 says another record follows, and a truncated record ends the
            // list.
            if (flags & 0x0008)
                at += 2;
            else if (flags & 0x0040)
                at += 4;
            else if (flags & 0x0080)
                at += 8;
            if (!(flags & 0x0020))
                break;
        }
        return parts;
    }

    QRawFont m_raw;
    QByteArray m_head, m_hhea, m_maxp, m_hmtx, m_glyf;
    QList<std::pair<QByteArray, QByteArray>> m_extra;
    // numGlyphs + 1 byte offsets into m_glyf, glyph g spanning entries g to g + 1.
    std::vector<quint32> m_offsets;
    int m_unitsPerEm = 1000;
    int m_numGlyphs = 0;
    int m_numHMetrics = 1;
    bool m_valid = false;
    QByteArray m_name;
    std::array<double, 4> m_bbox{};
    double m_ascent = 0;
    double m_descent = 0;
    double m_capHeight = 0;
    // Guards m_glyphs and the last-subset cache, which documents on different threads may reach
    // through the shared program.
    QMutex m_mutex;
    // Code point to glyph id, filled lazily by glyph().
    QHash<char32_t, quint16> m_glyphs;
    std::set<quint16> m_lastUsed;
    QByteArray m_lastSubset;
    qsizetype m_lastLength = 0;
};

namespace {

// One program per typeface of the page, shared by every document of the process.
std::shared_ptr<PdfFontProgram> fontProgram(const QString &family)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<PdfFontProgram>> programs;
    QMutexLocker lock(&mutex);
    auto found = programs.constFind(family);
    if (found == programs.constEnd()) {
        // Outlines and advances do not depend on the size: one program serves every size.
        const QRawFont raw = QRawFont::fromFont(PageFonts::font(family, 10));
        found = programs.insert(family, std::make_shared<PdfFontProgram>(raw));
    }
    return *found;
}

} // namespace

// The device is only kept here; openTarget() hands it out when the first drawing call begins a
// document.
PdfPageWriter::PdfPageWriter(const QString &name, QIODevice *target) : m_name(name), m_target(target)
{
    PageFonts::installSubstitutes();
    // Clears any cached font, so the first text drawn looks the family up.
    fontChanged();
}

PdfPageWriter::PdfPageWriter(const QString &name) : PdfPageWriter(name, nullptr) {}

PdfPageWriter::~PdfPageWriter() = default;

// A missing device records an error naming this writer and returns null, which ensureDocument()
// turns into a refusal.
QIODevice *PdfPageWriter::openTarget()
{
    if (!m_target)
        setError(QStringLiteral("El dispositivo %1 no está disponible").arg(m_name));
    return m_target;
}

// Begins a document on the first drawing call and does nothing on later ones; once beginning has
// been refused, beginRefused() makes further calls fail at once until abandonDocument() forgets
// it.
bool PdfPageWriter::ensureDocument()
{
    if (m_active)
        return true;
    if (beginRefused())
        return false;
    m_current = openTarget();
    if (!m_current)
        return refuseBegin();
    m_active = true;
    // The thinnest line the output device can draw, ends and corners squared as on the painter.
    m_content = "0 w 2 J 2 j\n";
    // A new document has an empty font list, so a font entry from a previous document must not be
    // reused.
    fontChanged();
    return true;
}

// A key appears at most once: an earlier value is removed, and an empty value just removes it;
// each entry is written into the information dictionary as a UTF-16 string.
void PdfPageWriter::setInfo(const QByteArray &key, const QString &value)
{
    m_info.removeIf([&key](const auto &entry) { return entry.first == key; });
    if (!value.isEmpty())
        m_info.append({ key, value });
}

// Resets all per-document state; m_info is not touched here, so its entries are written into later
// documents as well.
void PdfPageWriter::clearDocument()
{
    m_active = false;
    m_current = nullptr;
    m_font = nullptr;
    m_content.clear();
    m_earlierPages.clear();
    m_fonts.clear();
    m_images.clear();
    m_imageOrder.clear();
}

// Only the cached entry is dropped; the fonts already used stay in m_fonts, so returning to a
// family reuses its resource name.
void PdfPageWriter::fontChanged()
{
    MeasuredPageDevice::fontChanged();
    m_font = nullptr;
}

void PdfPageWriter::putText(const QString &line, double paperX, double y, bool endsLine)
{
    Q_UNUSED(endsLine);
    if (!ensureDocument() || line.isEmpty())
        return;
    // Entries are matched by program, so each family gets one resource, /F1, /F2 and so on, in
    // first-use order; the size goes into each Tf operator, so one entry serves every size.
    if (!m_font) {
        const std::shared_ptr<PdfFontProgram> program = fontProgram(fontFamily());
        for (const auto &used : std::as_const(m_fonts))
            if (used->program == program)
                m_font = used.get();
        if (!m_font) {
            auto used = std::make_shared<UsedFont>();
            used->program = program;
            used->resource = "/F" + QByteArray::number(m_fonts.size() + 1);
            m_fonts.append(used);
            m_font = used.get();
        }
    }
    PdfFontProgram &program = *m_font->program;
    // PDF measures up from the bottom edge while y measures down in millimetres from the top; y +
    // ascent() is the baseline, e.g. y 10 and ascent 3 on a 792-point page give 792 - 13 × 2.8346
    // = 755.15.
    const double baseline = m_pageHeight - (y + ascent()) * kPointsPerMm;
    // Each word at the place the page's measures give it, as on the painter devices.
    forEachWord(line, [&](qsizetype start, qsizetype end) {
        // Placing every word by the page's own width of the text before it keeps the PDF advances
        // from drifting away from the layout on long lines.
        const double offset = start > 0 ? textWidth(line.left(start)) : 0;
        QByteArray codes;
        const QStringView word = QStringView(line).mid(start, end - start);
        for (qsizetype i = 0; i < word.size();) {
            char32_t code = word.at(i).unicode();
            qsizetype length = 1;
            if (word.at(i).isHighSurrogate() && i + 1 < word.size() && word.at(i + 1).isLowSurrogate()) {
                code = QChar::surrogateToUcs4(word.at(i), word.at(i + 1));
                length = 2;
            }
            const quint16 glyph = program.glyph(code);
            // The first text recorded for a glyph is kept; it becomes the glyph's ToUnicode entry
            // when the document is written.
            m_font->glyphs.try_emplace(glyph, word.mid(i, length).toString());
            // With Identity-H each glyph is shown as its two-byte id, so the shown string holds
            // glyph ids and not character codes.
            codes.append(hex4(glyph));
            i += length;
        }
        m_content.append("BT ").append(m_font->resource).append(' ');
        appendNumber(m_content, fontSize());
        m_content.append(" Tf ");
        appendNumbers(m_content, { (paperX + offset) * kPointsPerMm, baseline }, "Td");
        m_content.append('<').append(codes).append("> Tj ET\n");
    });
}

// Coordinates are millimetres from the left margin and from the top; a zero width or height draws
// a line, anything else a stroked rectangle.
bool PdfPageWriter::box(double x1, double y1, double x2, double y2)
{
    if (!ensureDocument())
        return refused();
    const double margin = leftMargin();
    const double ax = (x1 + margin) * kPointsPerMm, ay = m_pageHeight - y1 * kPointsPerMm;
    const double bx = (x2 + margin) * kPointsPerMm, by = m_pageHeight - y2 * kPointsPerMm;
    if (x1 == x2 || y1 == y2) {
        appendNumbers(m_content, { ax, ay }, "m");
        appendNumbers(m_content, { bx, by }, "l S");
    } else {
        // The re operator takes the lower-left corner and a positive size: x1 0, y1 0, x2 10, y2 5
        // with a 20 mm margin on a 792-point page give "56.693 777.827 28.346 14.173 re S".
        appendNumbers(m_content, { std::min(ax, bx), std::min(ay, by), std::abs(bx - ax), std::abs(by - ay) }, "re S");
    }
    return true;
}

// An image XObject fills the unit square, so cm scales it to the width and height in points and
// moves its lower-left corner, which is y + height down from the top; q and Q keep that matrix
// away from later drawing.
bool PdfPageWriter::placeImage(const XObject &object, double x, double y, double width, double height)
{
    const double margin = leftMargin();
    m_content.append("q ");
    appendNumbers(m_content,
                  { width * kPointsPerMm, 0, 0, height * kPointsPerMm, (x + margin) * kPointsPerMm,
                    m_pageHeight - (y + height) * kPointsPerMm },
                  "cm");
    m_content.append(object.resource).append(" Do Q\n");
    return true;
}

namespace {

// Kept at the size it is drawn at, encoded once: every document embeds the same bytes.
QSize pictureDots(double width, double height)
{
    return { qRound(width / kMmPerInch * kPictureDpi), qRound(height / kMmPerInch * kPictureDpi) };
}

} // namespace

void PdfPageWriter::preparePicture(const QString &file, double width, double height)
{
    // Asks for the same absolute path and dot size that image() asks for when it draws the
    // picture.
    PictureCache::shared().prepareJpeg(QFileInfo(file).absoluteFilePath(), pictureDots(width, height));
}

void PdfPageWriter::prepareFont(const QString &family)
{
    // Building the program ahead keeps the table reading out of the first document that uses the
    // family.
    fontProgram(family);
}

bool PdfPageWriter::image(const QString &file, double x, double y, double width, double height)
{
    if (!ensureDocument())
        return refused();
    const QSize dots = pictureDots(width, height);
    const QString path = QFileInfo(file).absoluteFilePath();
    const PictureCache::Jpeg jpeg = PictureCache::shared().jpeg(path, dots);
    // An empty result is taken as a failure to load the file.
    if (jpeg.bytes.isEmpty())
        return fail(QStringLiteral("No se pudo cargar la imagen %1").arg(file));
    // The key holds the path, the encoded size and a hash of the bytes, so the same picture drawn
    // twice in a document is embedded once, while a file that changed gets a new object.
    const QByteArray key = "file:" + path.toUtf8() + ':' + QByteArray::number(jpeg.size.width()) + 'x'
                           + QByteArray::number(jpeg.size.height()) + ':'
                           + QByteArray::number(qHash(jpeg.bytes));
    auto found = m_images.constFind(key);
    if (found == m_images.constEnd()) {
        XObject object;
        object.resource = "/Im" + QByteArray::number(m_images.size() + 1);
        object.dictionary = "/Type /XObject /Subtype /Image /Width " + QByteArray::number(jpeg.size.width())
                            + " /Height " + QByteArray::number(jpeg.size.height())
                            + (jpeg.gray ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB")
                            + " /BitsPerComponent 8 /Filter /DCTDecode";
        object.data = jpeg.bytes;
        found = m_images.insert(key, object);
        // m_images is a hash with no order, so m_imageOrder keeps first-use order for numbering
        // the objects in documentBytes().
        m_imageOrder.append(key);
    }
    return placeImage(*found, x, y, width, height);
}

const PdfPageWriter::XObject *PdfPageWriter::imageObject(const QImage &picture)
{
    // Within a document a QImage is embedded once per cache key; the static list below lets the
    // next documents reuse the encoding of the last four pictures.
    const QByteArray key = "image:" + QByteArray::number(picture.cacheKey());
    if (auto found = m_images.constFind(key); found != m_images.constEnd())
        return &*found;
    // The last pictures encoded are kept: a run of documents often draws the same code again.
    static QMutex mutex;
    static QList<std::pair<qint64, std::pair<QByteArray, QByteArray>>> recent; // key -> dictionary, data
    QByteArray dictionary;
    QByteArray data;
    {
        QMutexLocker lock(&mutex);
        for (const auto &[cacheKey, made] : std::as_const(recent))
            if (cacheKey == picture.cacheKey()) {
                dictionary = made.first;
                data = made.second;
            }
    }
    if (data.isEmpty()) {
        // Converting to RGB32 drops any alpha channel, so transparent dots are encoded by their
        // colour channels alone.
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        const int w = rgb.width(), h = rgb.height();
        bool twoTone = true;
        for (int row = 0; row < h && twoTone; ++row) {
            const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(row));
            for (int col = 0; col < w; ++col) {
                const QRgb c = line[col] & 0xFFFFFF;
                if (c != 0 && c != 0xFFFFFF) {
                    twoTone = false;
                    break;
                }
            }
        }
        QByteArray raw;
        const QByteArray size = " /Width " + QByteArray::number(w) + " /Height " + QByteArray::number(h);
        if (twoTone) {
            // A black-and-white picture (the QR code) stays exact at one bit per dot; 1 is white.
            const int stride = (w + 7) / 8;
            raw.resize(qsizetype(stride) * h, '\0');
            for (int row = 0; row < h; ++row) {
                const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(row));
                char *out = raw.data() + qsizetype(row) * stride;
                for (int col = 0; col < w; ++col)
                    if (line[col] & 0xFFFFFF)
                        out[col / 8] = char(out[col / 8] | (0x80 >> (col % 8)));
            }
            dictionary = "/Type /XObject /Subtype /Image" + size
                         + " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode";
        } else {
            raw.reserve(qsizetype(w) * h * 3);
            for (int row = 0; row < h; ++row) {
                const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(row));
                for (int col = 0; col < w; ++col)
                    raw.append(char(qRed(line[col]))).append(char(qGreen(line[col]))).append(char(qBlue(line[col])));
            }
            dictionary = "/Type /XObject /Subtype /Image" + size
                         + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode";
        }
        data = flate(raw);
        QMutexLocker lock(&mutex);
        recent.append({ picture.cacheKey(), { dictionary, data } });
        // Only the four most recent encodings are kept, the oldest removed first.
        while (recent.size() > 4)
            recent.removeFirst();
    }
    XObject object;
    object.resource = "/Im" + QByteArray::number(m_images.size() + 1);
    object.dictionary = dictionary;
    object.data = data;
    m_imageOrder.append(key);
    // The pointer points into m_images and is handed straight to placeImage() by picture().
    return &*m_images.insert(key, object);
}

bool PdfPageWriter::picture(const QImage &picture, const QString &name, double x, double y, double width,
                            double height)
{
    if (!ensureDocument())
        return refused();
    if (picture.isNull())
        return fail(QStringLiteral("No se pudo cargar la imagen %1").arg(name));
    return placeImage(*imageObject(picture), x, y, width, height);
}

void PdfPageWriter::setPaperSize(PaperSize size)
{
    // Height in points; legal is 14 inches (1008) and any other size 11 inches (792), while the
    // width is always 612.
    m_pageHeight = size == PaperSize::Legal ? 1008 : 792;
}

QByteArray PdfPageWriter::documentBytes() const
{
    QByteArray out;
    out.reserve(64 * 1024 + m_content.size());
    // The comment line of bytes above 127 on the second line marks the file as binary.
    out.append("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    QList<qsizetype> offsets;
    // Records each object's byte offset for the cross-reference table; every number from 1 to the
    // last must be begun once, or its entry would read as offset 0.
    const auto begin = [&](int number) {
        if (offsets.size() < number)
            offsets.resize(number);
        offsets[number - 1] = out.size();
        out.append(QByteArray::number(number)).append(" 0 obj\n");
    };
    const auto stream = [&](int number, const QByteArray &dictionary, const QByteArray &data) {
        begin(number);
        out.append("<< ").append(dictionary).append(" /Length ").append(QByteArray::number(data.size()));
        out.append(" >>\nstream\n").append(data).append("\nendstream\nendobj\n");
    };
    const auto ref = [](int number) { return QByteArray::number(number) + " 0 R"; };

    // 1 catalog, 2 pages, 3 page, 4 content, 5 information; then fonts and pictures.
    int next = 6;
    QByteArray fontResources;
    QList<std::pair<const UsedFont *, int>> fontObjects;
    for (const auto &used : m_fonts) {
        fontResources.append(used->resource).append(' ').append(ref(next)).append(' ');
        fontObjects.append({ used.get(), next });
        next += 5;
    }
    QByteArray imageResources;
    QList<std::pair<const XObject *, int>> imageObjects;
    for (const QByteArray &key : m_imageOrder) {
        const XObject *object = &*m_images.constFind(key);
        imageResources.append(object->resource).append(' ').append(ref(next)).append(' ');
        imageObjects.append({ object, next++ });
    }

    // A document of several pages: the first is objects 3 and 4 as in a one-page document, the others (page,
    // content) follow the pictures, every page with the same resources.
    QList<QByteArray> contents = m_earlierPages;
    contents.append(m_content);
    QList<int> pageObjects { 3 };
    const int firstExtra = next;
    for (int p = 1; p < contents.size(); ++p)
        pageObjects.append(firstExtra + 2 * (p - 1));
    QByteArray kids;
    for (const int page : pageObjects)
        kids.append(ref(page)).append(' ');
    // There is always at least one page, the current content, so the chop only removes the
    // trailing space.
    kids.chop(1);
    const auto pageObject = [&](int number, int content) {
        begin(number);
        out.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 ");
        appendNumber(out, m_pageHeight);
        out.append("] /Resources << /ProcSet [/PDF /Text /ImageB /ImageC]");
        if (!fontResources.isEmpty())
            out.append(" /Font << ").append(fontResources).append(">>");
        if (!imageResources.isEmpty())
            out.append(" /XObject << ").append(imageResources).append(">>");
        out.append(" >> /Contents ").append(ref(content)).append(" >>\nendobj\n");
    };

    begin(1);
    out.append("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    begin(2);
    out.append("<< /Type /Pages /Kids [").append(kids).append("] /Count ").append(QByteArray::number(contents.size()));
    out.append(" >>\nendobj\n");
    pageObject(3, 4);
    // The page's text compresses nearly as well at a low level, in a third of the time.
    stream(4, "/Filter /FlateDecode", flate(contents.first(), 2));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The creation date is in UTC, hence the Z suffix.
    const QByteArray date = "(D:" + now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z)";
    begin(5);
    out.append("<< /Producer (ZOLB) /Creator (ZOLB) /CreationDate ").append(date);
    if (!m_title.isEmpty())
        out.append(" /Title ").append(textString(m_title));
    for (const auto &[key, value] : m_info)
        out.append(" /").append(key).append(' ').append(textString(value));
    out.append(" >>\nendobj\n");

    for (const auto &[used, first] : fontObjects) {
        PdfFontProgram &program = *used->program;
        std::set<quint16> glyphs;
        for (const auto &[glyph, text] : used->glyphs)
            glyphs.insert(glyph);
        // A subset's name starts with a tag of six capitals that tells its glyphs apart.
        QByteArray tag = QCryptographicHash::hash(QByteArray::number(qHashRange(glyphs.begin(), glyphs.end())),
                                                  QCryptographicHash::Md5)
                             .left(6);
        // Each of the six hash bytes becomes a letter A to Z, so different glyph sets of one font
        // get different subset names.
        for (char &c : tag)
            c = char('A' + quint8(c) % 26);
        const QByteArray name = "/" + tag + "+" + program.name();
        begin(first);
        out.append("<< /Type /Font /Subtype /Type0 /BaseFont ").append(name);
        out.append(" /Encoding /Identity-H /DescendantFonts [").append(ref(first + 1));
        out.append("] /ToUnicode ").append(ref(first + 4)).append(" >>\nendobj\n");
        begin(first + 1);
        out.append("<< /Type /Font /Subtype /CIDFontType2 /BaseFont ").append(name);
        out.append(" /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ");
        // Only the glyphs used get a width entry; the DW default covers the rest.
        out.append(ref(first + 2)).append(" /CIDToGIDMap /Identity /DW 1000 /W [");
        for (const auto &[glyph, text] : used->glyphs)
            out.append(QByteArray::number(glyph)).append(" [").append(QByteArray::number(program.width(glyph))).append("] ");
        out.append("] >>\nendobj\n");
        begin(first + 2);
        const auto box = program.bbox();
        // Flag 32 marks the font as nonsymbolic; italic angle and StemV are fixed values.
        out.append("<< /Type /FontDescriptor /FontName ").append(name).append(" /Flags 32 /FontBBox [");
        appendNumbers(out, { box[0], box[1], box[2], box[3] }, "]");
        out.chop(1);
        out.append(" /ItalicAngle 0 /Ascent ");
        appendNumber(out, program.ascent());
        out.append(" /Descent ");
        appendNumber(out, program.descent());
        out.append(" /CapHeight ");
        appendNumber(out, program.capHeight());
        out.append(" /StemV 80 /FontFile2 ").append(ref(first + 3)).append(" >>\nendobj\n");
        // Only the glyphs recorded by putText() in this document go into the subset, widened by
        // their components inside subset().
        const auto [file, length] = program.subset(glyphs);
        stream(first + 3, "/Filter /FlateDecode /Length1 " + QByteArray::number(length), file);
        QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                          "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                          "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                          "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        auto it = used->glyphs.cbegin();
        while (it != used->glyphs.cend()) {
            // A bfchar block may hold at most 100 entries, so 250 glyphs give blocks of 100, 100
            // and 50.
            const int count = int(std::min<size_t>(100, std::distance(it, used->glyphs.cend())));
            cmap.append(QByteArray::number(count)).append(" beginbfchar\n");
            for (int i = 0; i < count; ++i, ++it) {
                cmap.append('<').append(hex4(it->first)).append("> <");
                for (const QChar c : it->second)
                    cmap.append(hex4(c.unicode()));
                cmap.append(">\n");
            }
            cmap.append("endbfchar\n");
        }
        cmap.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
        stream(first + 4, QByteArray(), cmap);
    }
    for (const auto &[object, number] : imageObjects)
        stream(number, object->dictionary, object->data);
    // The pages after the first take two objects each after the pictures and share the resources
    // of the first page.
    for (int p = 1; p < contents.size(); ++p) {
        pageObject(pageObjects.at(p), pageObjects.at(p) + 1);
        stream(pageObjects.at(p) + 1, "/Filter /FlateDecode", flate(contents.at(p), 2));
    }

    const qsizetype xref = out.size();
    // The count includes the free entry of object 0, and each entry holds a ten-digit byte offset.
    out.append("xref\n0 ").append(QByteArray::number(offsets.size() + 1)).append("\n0000000000 65535 f \n");
    for (const qsizetype offset : offsets)
        out.append(QByteArray::number(offset).rightJustified(10, '0')).append(" 00000 n \n");
    // The identifier is hashed from the date, the title and the size of the bytes so far.
    const QByteArray id = QCryptographicHash::hash(date + m_title.toUtf8() + QByteArray::number(out.size()),
                                                   QCryptographicHash::Md5)
                              .toHex();
    out.append("trailer\n<< /Size ").append(QByteArray::number(offsets.size() + 1));
    out.append(" /Root 1 0 R /Info 5 0 R /ID [<").append(id).append("> <").append(id).append(">] >>\n");
    out.append("startxref\n").append(QByteArray::number(xref)).append("\n%%EOF\n");
    return out;
}

// The finished page's content is kept as is and a fresh stream begins with the same line settings
// as a new document.
bool PdfPageWriter::newPage()
{
    if (!ensureDocument())
        return refused();
    m_earlierPages.append(m_content);
    m_content = "0 w 2 J 2 j\n";
    return true;
}

// The whole document is written in one call; a short write records the device's error, and the
// state is cleared and the cursor reset before the target is discarded or closed, so either way
// the next document starts afresh.
bool PdfPageWriter::endDocument()
{
    if (!m_active)
        return endUnbegunDocument();
    const QByteArray bytes = documentBytes();
    bool written = m_current->write(bytes) == bytes.size();
    if (!written)
        setError(QStringLiteral("El dispositivo %1 no pudo terminar el documento: %2")
                     .arg(m_name, m_current->errorString()));
    clearDocument();
    resetCursor();
    if (!written) {
        discardTarget();
        return false;
    }
    return closeTarget();
}

// The target is discarded only when a document had opened it; forgetting the refusal lets the next
// drawing call try to open the device again.
void PdfPageWriter::abandonDocument()
{
    if (m_active)
        discardTarget();
    clearDocument();
    forgetRefusal();
    resetCursor();
}

} // namespace zolb::document
