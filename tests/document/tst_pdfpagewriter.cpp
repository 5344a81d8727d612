/*
 * Checks that a page drawn by PdfPageWriter matches the same page drawn through QPainter on
 * QPdfWriter. Both devices get the same sample data through drawExtractPage. The comparison covers
 * the words read back with their places in millimetres, the whole extracted text, the page
 * rendered by poppler, the document check and, when qpdf is installed, qpdf --check. initTestCase
 * writes the pictures once into a temporary folder, and every drawing is given that folder.
 * Further tests check that accented text and line breaks read back where expected, that a missing
 * picture writes nothing, and that the shared picture cache hands out the same JPEG bytes twice.
 */
#include "document/documentcheck.h"
#include "document/extractpage.h"
#include "document/pagefonts.h"
#include "document/painterdevice.h"
#include "document/pdfpagewriter.h"
#include "document/pdfprinter.h"
#include "document/picturecache.h"
#include "document/qrcode.h"
#include "document/scratchpdf.h"
#include "document/verification.h"
#include "support/pdfwords.h"
#include "support/samplepage.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <poppler-qt6.h>

using namespace zolb;
using namespace zolb::document;
using test::PdfWord;

class TstPdfPageWriter : public QObject
{
    Q_OBJECT

private:
    // Holds the pictures written by initTestCase and every PDF the tests write; both drawing
    // helpers pass its path to drawExtractPage, so the two devices draw from the same files.
    QTemporaryDir m_dir;

    // The sample page with the given number of drivers, with its QR code made from the
    // verification address of the sample settings' host and the page's number, so both devices
    // draw the same code and checkExtractDocument can be given the same address later.
    document::datos_extracto page(int drivers) const
    {
        document::datos_extracto datos = test::samplePage(drivers);
        datos.qrCode = document::QrCode::render(document::verificationAddress(test::sampleSettings().verificationHost, datos.nzolb).toUtf8());
        return datos;
    }

    // The page drawn through QPainter on Qt's PDF writer, as printers draw it.
    bool drawWithPainter(const document::datos_extracto &datos, const QString &pdf)
    {
        QFile file(pdf);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        QPdfWriter writer(&file);
        document::setUpExtractPdf(writer, QStringLiteral("referencia"));
        document::PainterDevice device(document::kPdfPrinterName, &writer);
        // The document counts only when the page drew without error and endDocument finished it;
        // when drawing fails, && skips endDocument.
        return document::drawExtractPage(device, datos, document::PageKind::IssueTime, m_dir.path(), test::sampleSettings()).ok
               && device.endDocument();
    }

    // The same page through PdfPageWriter written straight to the file, with no QPdfWriter; only
    // the title differs from the painter's document, and the comparisons below look at words, text
    // and pixels.
    bool drawWithWriter(const document::datos_extracto &datos, const QString &pdf)
    {
        QFile file(pdf);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        document::PdfPageWriter device(document::kPdfPrinterName, &file);
        device.setTitle(QStringLiteral("propio"));
        return document::drawExtractPage(device, datos, document::PageKind::IssueTime, m_dir.path(), test::sampleSettings()).ok
               && device.endDocument();
    }

    // Rasterises the single page at dpi dots per inch in grey; a file that won't load or has other
    // than one page gives a null image, which the isNull and size checks in samePageAsPainter then
    // reject.
    static QImage render(const QString &pdf, double dpi)
    {
        const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(pdf);
        if (!document || document->numPages() != 1)
            return {};
        return document->page(0)->renderToImage(dpi, dpi).convertToFormat(QImage::Format_Grayscale8);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(test::writePagePictures(m_dir.path()));
        // Without pdftotext the whole suite is skipped rather than failed, after the pictures are
        // already written.
        if (!test::havePdfToText())
            QSKIP("pdftotext (poppler-utils) is not installed");
    }

    // The same page through both devices: the same words at the same places, the same picture.
    void samePageAsPainter_data()
    {
        QTest::addColumn<int>("drivers");
        // One driver and three drivers give pages of different content, so both layouts are
        // compared.
        QTest::newRow("one driver") << 1;
        QTest::newRow("three drivers") << 3;
    }
    void samePageAsPainter()
    {
        QFETCH(int, drivers);
        const document::datos_extracto datos = page(drivers);
        const QString reference = m_dir.filePath(QStringLiteral("painter.pdf"));
        const QString own = m_dir.filePath(QStringLiteral("own.pdf"));
        QVERIFY(drawWithPainter(datos, reference));
        QVERIFY(drawWithWriter(datos, own));
        // Setting ZOLB_KEEP_PDF to a path keeps both documents for inspection: the writer's at
        // that path and the painter's beside it with .painter.pdf appended; old copies are removed
        // first because QFile::copy does not overwrite.
        if (const QString keep = qEnvironmentVariable("ZOLB_KEEP_PDF"); !keep.isEmpty()) {
            QFile::remove(keep);
            QFile::copy(own, keep);
            QFile::remove(keep + QStringLiteral(".painter.pdf"));
            QFile::copy(reference, keep + QStringLiteral(".painter.pdf"));
        }

        const QList<PdfWord> expected = test::pdfWords(reference);
        const QList<PdfWord> words = test::pdfWords(own);
        // More than 50 words guards against both extractions coming back nearly empty and so
        // comparing equal.
        QVERIFY(expected.size() > 50);
        QCOMPARE(words.size(), expected.size());
        // Words are compared pairwise in reading order, and the text is checked before the
        // position, so a word out of order fails on its text.
        for (qsizetype i = 0; i < words.size(); ++i) {
            const PdfWord &a = words.at(i);
            const PdfWord &b = expected.at(i);
            QCOMPARE(a.text, b.text);
            // Qt's writer rounds a font's size to whole dots of its 600 dpi, so its lines run up to
            // 0.4 % shorter than the page's measures; this writer keeps to those measures.
            const double off = std::max({ std::abs(a.left - b.left), std::abs(a.top - b.top),
                                          std::abs(a.right - b.right) - 0.004 * (a.right - a.left),
                                          std::abs(a.bottom - b.bottom) });
            // off is the largest gap in millimetres over the four edges, with the right edge
            // allowed 0.4 % of the word's width beyond it; for a word 20 mm wide that is 0.08 mm
            // of extra slack.
            QVERIFY2(off < 0.6, qPrintable(QStringLiteral("%1 is %2 mm off").arg(a.text).arg(off)));
        }
        QCOMPARE(test::pdfText(own), test::pdfText(reference));

        // At 100 dpi a dot is about 0.254 mm, so the two-dot slack below covers about half a
        // millimetre.
        const QImage painted = render(reference, 100);
        const QImage written = render(own, 100);
        QVERIFY(!painted.isNull());
        QCOMPARE(written.size(), painted.size());
        // A dot differs when no dot within two to its sides matches it: Qt's shorter lines put the
        // last words of a long line up to two dots further left.
        qsizetype differing = 0;
        // Each painted dot looks along the same row of the written image, up to two dots to either
        // side and clipped at the edges, for a grey value within 96 of its own; only horizontal
        // slack is allowed.
        for (int y = 0; y < painted.height(); ++y) {
            const uchar *p = painted.constScanLine(y);
            const uchar *w = written.constScanLine(y);
            for (int x = 0; x < painted.width(); ++x) {
                bool matched = false;
                for (int dx = std::max(0, x - 2); dx <= std::min(painted.width() - 1, x + 2) && !matched; ++dx)
                    matched = std::abs(int(p[x]) - int(w[dx])) <= 96;
                differing += !matched;
            }
        }
        const qsizetype all = qsizetype(painted.width()) * painted.height();
        // Fewer than one dot in a thousand may differ: an image of 800 × 1100 dots, 880000 in all,
        // allows up to 879.
        QVERIFY2(differing * 1000 < all, qPrintable(QStringLiteral("%1 of %2 pixels differ").arg(differing).arg(all)));

        // The written document must also pass the document check against its own number and the
        // same verification address its QR code was made from in page().
        const document::DocumentCheckResult check = document::checkExtractDocument(
            own, datos.nzolb, document::verificationAddress(test::sampleSettings().verificationHost, datos.nzolb));
        QVERIFY2(check.ok(), qPrintable(check.detail));

        // qpdf is used only where it is installed; it must exit normally with code 0 within 30
        // seconds, and its output is shown when it doesn't.
        if (!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty()) {
            QProcess qpdf;
            qpdf.start(QStringLiteral("qpdf"), { QStringLiteral("--check"), own });
            QVERIFY(qpdf.waitForFinished(30000));
            QVERIFY2(qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0,
                     qPrintable(QString::fromUtf8(qpdf.readAllStandardOutput() + qpdf.readAllStandardError())));
        }
    }

    // Accented and composite glyphs, both typefaces, a surrogate pair: each reads back as drawn.
    void textReadsBack()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("texts.pdf"));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        document::PdfPageWriter device(document::kPdfPrinterName, &file);
        // Starts at 10, 10 in the default font; the width and height checks below take that font
        // to be Arial at 10.
        device.setPosition(10, 10);
        device.print(QStringLiteral("Señor Ñandú Ángel ü"));
        device.setFont(QStringLiteral("Verdana"), 7);
        // With false the position stays after the text, so " fin" continues the same line.
        device.print(QStringLiteral("ÉXITO Çà"), false);
        device.print(QStringLiteral(" fin\r\nsegunda línea"));
        QVERIFY(device.endDocument());
        file.close();
        const QString text = test::pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Señor Ñandú Ángel ü")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("ÉXITO Çà fin")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("segunda línea")), qPrintable(text));
        const QList<PdfWord> words = test::pdfWords(pdf);
        // A line break goes back to x = 0; words are as wide as the page's measures make them.
        const QList<PdfWord> second = test::findWords(words, QStringLiteral("segunda"));
        QCOMPARE(second.size(), 1);
        QVERIFY(std::abs(second.first().left) < 0.1);
        // The second line's top is 10 plus one Arial 10 line and one Verdana 7 line: the first
        // print's line break advances by Arial's height, the \r\n by Verdana's, within 1 mm.
        QVERIFY(std::abs(second.first().top - (10 + document::PageFonts::lineHeight(QStringLiteral("Arial"), 10)
                                                  + document::PageFonts::lineHeight(QStringLiteral("Verdana"), 7))) < 1);
        const QList<PdfWord> senor = test::findWords(words, QStringLiteral("Señor"));
        QCOMPARE(senor.size(), 1);
        QVERIFY(std::abs(senor.first().left - 10) < 0.1);
        const double width = document::PageFonts::width(QStringLiteral("Señor"), QStringLiteral("Arial"), 10);
        // The word's printed width must match PageFonts' measure within 0.05 mm, the writer
        // keeping to the page's measures.
        QVERIFY2(std::abs(senor.first().right - senor.first().left - width) < 0.05,
                 qPrintable(QString::number(senor.first().right - senor.first().left - width)));
        const QList<PdfWord> fin = test::findWords(words, QStringLiteral("fin"));
        QCOMPARE(fin.size(), 1);
        const double finAt = document::PageFonts::width(QStringLiteral("ÉXITO Çà "), QStringLiteral("Verdana"), 7);
        // "fin" starts at the width of "ÉXITO Çà " from x = 0, which shows that the Verdana line
        // began at 0 and not at 10.
        QVERIFY(std::abs(fin.first().left - finAt) < 0.1);
    }

    // A missing logo ends the document with the usual message and writes nothing.
    void missingPictureAbandons()
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        document::PdfPageWriter device(document::kPdfPrinterName, &buffer);
        // Text printed before the failure must not reach the buffer either.
        device.print(QStringLiteral("antes"));
        QVERIFY(!device.image(m_dir.filePath(QStringLiteral("no-existe.jpg")), 0, 0, 10, 10));
        QVERIFY(device.errorString().contains(QStringLiteral("No se pudo cargar la imagen")));
        // A null QImage is refused in the same way.
        QVERIFY(!device.picture(QImage(), QStringLiteral("QR"), 0, 0, 10, 10));
        QVERIFY(device.endDocument());
        // endDocument still reports success, yet the buffer stays empty.
        QVERIFY(bytes.isEmpty());
    }

    // Logos are encoded once and the same bytes go into every document.
    void logosEncodedOnce()
    {
        const QString logo = m_dir.filePath(QStringLiteral("QR.jpg"));
        // The second request for the same file and size must return the first one's bytes, shown
        // by isSharedWith, so the JPEG was encoded only once.
        const document::PictureCache::Jpeg first = document::PictureCache::shared().jpeg(logo, QSize(100, 100));
        const document::PictureCache::Jpeg again = document::PictureCache::shared().jpeg(logo, QSize(100, 100));
        QVERIFY(!first.bytes.isEmpty());
        QCOMPARE(first.size, QSize(100, 100));
        QVERIFY(first.bytes.isSharedWith(again.bytes));
        // The cached bytes are a JPEG that Qt can decode.
        QVERIFY(!QImage::fromData(first.bytes, "JPEG").isNull());
    }
};

QTEST_MAIN(TstPdfPageWriter)
#include "tst_pdfpagewriter.moc"
