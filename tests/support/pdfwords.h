/*
 * Helpers that read back PDF files a test produced, either through poppler's pdftotext or by
 * scanning the file's bytes. pdfWords turns the bbox output into words with boxes in millimetres,
 * and findWords picks those with a given text. pdfText gives the plain extracted text.
 * pdfMappedCharacters collects the Unicode targets of the fonts' ToUnicode maps. havePdfToText
 * lets a test skip when the tool is absent.
 */
#pragma once

#include <QFile>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QString>

namespace zolb::test {

// A word of a PDF page as poppler sees it, in millimetres from the page's top-left.
struct PdfWord {
    QString text;
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

inline bool havePdfToText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// The words of a PDF file by "pdftotext -bbox"; page numbers from 1, all pages when 0.
inline QList<PdfWord> pdfWords(const QString &pdf, QString *error = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), pdf, QStringLiteral("-") });
    // A timeout or a nonzero exit gives an empty list, with the tool's error output in error when
    // one is asked for.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    // Matches each word element of the bbox output, whose coordinates come in points in xMin,
    // yMin, xMax, yMax order. The text is captured up to the next tag.
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    // One point is 1/72 inch, so 72 points make 25.4 mm. For example, an xMin of 18 gives 6.35 mm.
    constexpr double mmPerPoint = 25.4 / 72;
    QList<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(5);
        // The bbox output escapes &, <, > and quotes as HTML, so they are turned back for words to
        // compare with plain text.
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&")).replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">")).replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        words.append({ text, m.captured(1).toDouble() * mmPerPoint, m.captured(2).toDouble() * mmPerPoint,
                       m.captured(3).toDouble() * mmPerPoint, m.captured(4).toDouble() * mmPerPoint });
    }
    return words;
}

// The text of a PDF file by plain "pdftotext", as a reader copies it.
inline QString pdfText(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), { QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-") });
    // Waits at most 30 seconds and returns whatever output there is. That is empty when pdftotext
    // is missing or fails, and no error is reported.
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Every character the fonts' ToUnicode tables give a glyph: what a reader copies for that glyph,
// whichever way it joins the words.
inline QSet<char32_t> pdfMappedCharacters(const QString &pdf)
{
    QFile file(pdf);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    QSet<char32_t> mapped;
    static const QRegularExpression array(QStringLiteral(R"(<[0-9A-Fa-f]+>\s*<[0-9A-Fa-f]+>\s*\[([^\]]*)\])"));
    static const QRegularExpression range(QStringLiteral(R"(<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>)"));
    static const QRegularExpression pair(QStringLiteral(R"(<[0-9A-Fa-f]+>\s*<([0-9A-Fa-f]+)>)"));
    static const QRegularExpression code(QStringLiteral(R"(<([0-9A-Fa-f]+)>)"));
    // After each stream, at moves to its endstream, and the next search starts six bytes later,
    // past the "stream" inside "endstream".
    for (qsizetype at = data.indexOf("stream"); at >= 0; at = data.indexOf("stream", at + 6)) {
        qsizetype start = at + 6;
        // Skips the line end after the keyword, so the data starts at its first byte.
        while (start < data.size() && (data.at(start) == '\r' || data.at(start) == '\n'))
            ++start;
        const qsizetype end = data.indexOf("endstream", start);
        if (end < 0)
            break;
        QByteArray stream = data.mid(start, end - start);
        // The stream's dictionary is taken as the text from the last << before the keyword, to see
        // whether the data is Flate compressed.
        const QByteArray head = data.mid(data.lastIndexOf("<<", at), at - data.lastIndexOf("<<", at));
        if (head.contains("/FlateDecode"))
            stream = qUncompress(QByteArray("\x00\x10\x00\x00", 4) + stream); // a size hint first
        // Latin-1 keeps one character per byte. Streams that are not CMaps contain neither section
        // keyword and add nothing.
        const QString cmap = QString::fromLatin1(stream);
        at = end;
        const qsizetype ranges = cmap.indexOf(QStringLiteral("beginbfrange"));
        const qsizetype chars = cmap.indexOf(QStringLiteral("beginbfchar"));
        // A bfrange entry maps a source range either to an array of targets, each of which is
        // taken, or to one starting target that runs on consecutively.
        if (ranges >= 0) {
            const QString section = cmap.mid(ranges, cmap.indexOf(QStringLiteral("endbfrange"), ranges) - ranges);
            for (auto it = array.globalMatch(section); it.hasNext();) {
                const QString targets = it.next().captured(1);
                for (auto c = code.globalMatch(targets); c.hasNext();)
                    mapped.insert(c.next().captured(1).left(4).toUInt(nullptr, 16));
            }
            QString plain = section;
            // Array entries are removed first, so the three-code pattern cannot match inside them.
            plain.remove(array);
            for (auto it = range.globalMatch(plain); it.hasNext();) {
                const auto m = it.next();
                const uint first = m.captured(1).toUInt(nullptr, 16), last = m.captured(2).toUInt(nullptr, 16);
                const uint target = m.captured(3).left(4).toUInt(nullptr, 16);
                // The first four hex digits of the target are the start. For example, <0003>
                // <0005> <0041> adds 0x41, 0x42 and 0x43.
                for (uint i = 0; i + first <= last; ++i)
                    mapped.insert(target + i);
            }
        }
        if (chars >= 0) {
            // Each bfchar entry pairs one code with one target, and the target is the second code
            // of the pair.
            const QString section = cmap.mid(chars, cmap.indexOf(QStringLiteral("endbfchar"), chars) - chars);
            for (auto it = pair.globalMatch(section); it.hasNext();)
                mapped.insert(it.next().captured(1).left(4).toUInt(nullptr, 16));
        }
    }
    return mapped;
}

// Words equal to text, in reading order.
inline QList<PdfWord> findWords(const QList<PdfWord> &words, const QString &text)
{
    // Exact, case-sensitive matches, in input order, so the first result is the first such word
    // pdftotext gave.
    QList<PdfWord> found;
    for (const PdfWord &w : words) {
        if (w.text == text)
            found.append(w);
    }
    return found;
}

} // namespace zolb::test
