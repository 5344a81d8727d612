/*
 * Checks the PdfPrinter output device by writing PDFs into a temporary folder and reading them
 * back with poppler's pdftotext and pdfinfo, comparing word positions in millimetres within a
 * tolerance. The tests cover how an extract number becomes a file name under the pdf subfolder,
 * which font families stand in for Arial and Verdana, where texts land after line ends, margins
 * and run-on prints, what a failed document leaves on disk, and the placement of a whole
 * issue-time extract page drawn by drawExtractPage. Every test is skipped when pdftotext is not on
 * the path.
 */
#include "output/extractpage.h"
#include "output/painterdevice.h"
#include "output/pdfprinter.h"
#include "pdfwords.h"
#include "samplepage.h"

#include <QFontInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace zolb;
using namespace zolb::output;
using test::PdfWord;

// Each test writes its own PDF into a QTemporaryDir, so no file is shared between tests.
class TstPainterDevice : public QObject
{
    Q_OBJECT

private:
    // Positions are compared in millimetres, the unit PdfWord carries, within 1.5 mm unless a test
    // passes a tighter bound.
    static constexpr double kTolerance = 1.5; // mm

    // Returns the index-th word equal to text in reading order, or a zeroed PdfWord with empty
    // text when there are fewer matches.
    static PdfWord word(const QList<PdfWord> &words, const QString &text, int index = 0)
    {
        const QList<PdfWord> found = test::findWords(words, text);
        return index < found.size() ? found.at(index) : PdfWord{};
    }
    static bool near(double actual, double expected, double tolerance = kTolerance)
    {
        return qAbs(actual - expected) <= tolerance;
    }
    // Runs pdfinfo and returns its standard output without checking the exit code, so a failed run
    // makes the callers' contains() checks fail.
    static QString pdfInfo(const QString &pdf)
    {
        QProcess process;
        process.start(QStringLiteral("pdfinfo"), { pdf });
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

private slots:
    void initTestCase()
    {
        // Skipping here skips the whole class, including the tests that read no PDF.
        if (!test::havePdfToText())
            QSKIP("poppler-utils (pdftotext) is not installed; scripts/test installs it");
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("file");
        // The number becomes the file name as is plus ".pdf"; the other rows show dots, slashes,
        // backslashes, colons and inner blanks each turning into "_", outer blanks trimmed, and an
        // empty number falling back to "extracto.pdf".
        QTest::newRow("extract number") << QStringLiteral("568000123202401230007")
                                        << QStringLiteral("568000123202401230007.pdf");
        QTest::newRow("climbing out") << QStringLiteral("../../etc/passwd") << QStringLiteral("______etc_passwd.pdf");
        QTest::newRow("separators and blanks") << QStringLiteral(" A B\\C:D ") << QStringLiteral("A_B_C_D.pdf");
        QTest::newRow("empty") << QString() << QStringLiteral("extracto.pdf");
    }
    void fileNames()
    {
        QFETCH(QString, number);
        QFETCH(QString, file);
        QCOMPARE(PdfPrinter::fileName(number), file);
        // filePath puts the file in a "pdf" folder under the given root.
        QCOMPARE(PdfPrinter::filePath(QStringLiteral("/r"), number), QStringLiteral("/r/pdf/") + file);
    }

    void standInFonts()
    {
        // Metric-compatible faces stand in where Arial and Verdana are missing.
        PainterDevice::installFontSubstitutes();
        const QString arial = QFontInfo(PainterDevice::pageFont(QStringLiteral("Arial"), 10)).family();
        const QString verdana = QFontInfo(PainterDevice::pageFont(QStringLiteral("Verdana"), 10)).family();
        QVERIFY2(arial == QStringLiteral("Arial") || arial == QStringLiteral("Liberation Sans"), qPrintable(arial));
        QVERIFY2(verdana == QStringLiteral("Verdana") || verdana == QStringLiteral("DejaVu Sans"), qPrintable(verdana));
    }

    void textPlacement()
    {
        QTemporaryDir dir;
        // The lambda supplies the document number, so the file lands at pdf/123.pdf under the
        // temporary folder.
        PdfPrinter device(dir.path(), [] { return QStringLiteral("123"); });
        QCOMPARE(device.deviceName(), QStringLiteral("PRINTER PDF"));
        device.setPosition(30, 40);
        device.print(QStringLiteral("HOLA"));
        // Printing a text that ends its line resets x to 0, the left margin at that point.
        QCOMPARE(device.x(), 0.0);
        device.print(QStringLiteral("SIGUE"));
        device.setPosition(20, 100);
        device.setFont(QStringLiteral("Arial"), 8);
        device.setLeftMargin(20);
        // Both "\r\n" and "\n" break lines, so UNO, DOS and TRES land on three lines at the margin
        // of 20.
        device.print(QStringLiteral("UNO\r\nDOS\nTRES"));
        device.setFontSize(10);
        device.setLeftMargin(0);
        device.print(QStringLiteral("PUNTO"));
        device.setPosition(50, 150);
        // Passing false keeps the position right after the text, so AAA and BBB join into the one
        // word "AAABBB" for pdftotext.
        device.print(QStringLiteral("AAA"), false);
        device.print(QStringLiteral("BBB"), false);
        device.printNumber(5);
        QVERIFY(device.box(10, 10, 100, 20));
        QVERIFY(device.endDocument());

        const QString pdf = dir.filePath(QStringLiteral("pdf/123.pdf"));
        QCOMPARE(device.lastFile(), pdf);
        QVERIFY(QFileInfo::exists(pdf));
        QVERIFY(!QFileInfo::exists(pdf + QStringLiteral(".part")));
        QVERIFY(pdfInfo(pdf).contains(QStringLiteral("612 x 792 pts"))); // letter

        QString error;
        const QList<PdfWord> words = test::pdfWords(pdf, &error);
        QVERIFY2(!words.isEmpty(), qPrintable(error));
        const PdfWord hola = word(words, QStringLiteral("HOLA"));
        // The position set in millimetres comes back as the word's top-left, within half a
        // millimetre across and 0.8 mm down.
        QVERIFY2(near(hola.left, 30, 0.5) && near(hola.top, 40, 0.8), qPrintable(QString::number(hola.top)));
        // A text that ends its line leaves the next one at x = 0, one line height (about 4 mm at 10 pt) lower.
        const PdfWord sigue = word(words, QStringLiteral("SIGUE"));
        QVERIFY(near(sigue.left, 0, 0.5));
        QVERIFY2(sigue.top - hola.top > 3.5 && sigue.top - hola.top < 4.8, qPrintable(QString::number(sigue.top)));
        // With a left margin of 20 every further line starts at x = 20 too.
        for (const QString &text : { QStringLiteral("UNO"), QStringLiteral("DOS"), QStringLiteral("TRES"),
                                     QStringLiteral("PUNTO") })
            QVERIFY2(near(word(words, text).left, 20, 0.5), qPrintable(text));
        QVERIFY(word(words, QStringLiteral("DOS")).top > word(words, QStringLiteral("UNO")).top + 2.5);
        QVERIFY(word(words, QStringLiteral("TRES")).top > word(words, QStringLiteral("DOS")).top + 2.5);
        // A text that stays leaves the position right behind it; numbers have a blank before them.
        const PdfWord aaa = word(words, QStringLiteral("AAABBB"));
        QVERIFY2(near(aaa.left, 50, 0.5), "texts that stay run on");
        const PdfWord five = word(words, QStringLiteral("5"));
        // printNumber's leading blank puts "5" more than 0.5 mm past the right edge of AAABBB, on
        // the same line at 150 mm.
        QVERIFY(five.left > aaa.right + 0.5 && near(five.top, 150, 0.8));
    }

    void failureLeavesNoFile()
    {
        QTemporaryDir dir;
        PdfPrinter device(dir.path(), [] { return QStringLiteral("77"); });
        const QString pdf = dir.filePath(QStringLiteral("pdf/77.pdf"));
        device.setPosition(20, 20);
        device.print(QStringLiteral("PRIMERO"));
        QVERIFY(device.endDocument());

        device.print(QStringLiteral("SEGUNDO"));
        // The image fails on a missing file and errorString names the path; the document begun
        // with "SEGUNDO" is dropped.
        QVERIFY(!device.image(dir.filePath(QStringLiteral("nope.jpg")), 10, 10, 20, 20));
        QVERIFY(device.errorString().contains(QStringLiteral("nope.jpg")));
        // The abandoned document neither replaced the first one nor left a partial file behind.
        QCOMPARE(test::pdfWords(pdf).first().text, QStringLiteral("PRIMERO"));
        QVERIFY(!QFileInfo::exists(pdf + QStringLiteral(".part")));

        // The next document replaces the file, on legal paper once asked for.
        device.setPaperSize(PaperSize::Legal);
        // The paper size set here applies to the next document, which pdfinfo reports as 612 x
        // 1008 points, legal, instead of letter's 612 x 792.
        device.setPortrait();
        device.print(QStringLiteral("TERCERO"));
        QVERIFY(device.endDocument());
        QCOMPARE(test::pdfWords(pdf).first().text, QStringLiteral("TERCERO"));
        QVERIFY(pdfInfo(pdf).contains(QStringLiteral("612 x 1008 pts")));
    }

    void unwritableFolderIsAnError()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("pdf")));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        PdfPrinter device(dir.path(), [] { return QStringLiteral("1"); });
        device.print(QStringLiteral("X"));
        // A plain file named "pdf" keeps the output folder from being made, so box fails and
        // errorString is set.
        QVERIFY(!device.box(1, 1, 2, 2));
        QVERIFY(!device.errorString().isEmpty());
    }

    // The issue-time page written by "PRINTER PDF" and read back by poppler.
    void extractPageInPdf()
    {
        QTemporaryDir dir;
        // The page is drawn with the pictures from this folder, so they are written first;
        // numextracto names the file read back below.
        QVERIFY(test::writePagePictures(dir.path()));
        const datos_extracto datos = test::samplePage(2);
        const auto device = openPdfPrinter(dir.path(), datos.numextracto);
        const ExtractPageResult result =
            drawExtractPage(*device, datos, PageKind::IssueTime, dir.path(), test::sampleSettings());
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(device->endDocument());

        const QString pdf = dir.filePath(QStringLiteral("pdf/568000123202401230007.pdf"));
        // ZOLB_KEEP_PDF=<file> keeps the page for a look.
        if (const QString keep = qEnvironmentVariable("ZOLB_KEEP_PDF"); !keep.isEmpty()) {
            // QFile::copy does not overwrite, so any earlier file at that path is removed first.
            QFile::remove(keep);
            QFile::copy(pdf, keep);
        }
        QString error;
        const QList<PdfWord> words = test::pdfWords(pdf, &error);
        QVERIFY2(!words.isEmpty(), qPrintable(error));
        // Checks the index-th occurrence of a word against an expected top-left within the default
        // 1.5 mm.
        const auto at = [&](const QString &text, double x, double y, int index = 0) {
            const PdfWord w = word(words, text, index);
            return near(w.left, x) && near(w.top, y);
        };
        QVERIFY(at(QStringLiteral("ZOLB"), 65, 52));
        QVERIFY(at(QStringLiteral("DE"), 58, 57));
        QVERIFY(at(QStringLiteral("568000123202401230007"), 76, 62));
        QVERIFY(at(QStringLiteral("PEDRO"), 36, 199));
        QVERIFY(at(QStringLiteral("JUAN"), 36, 210));
        QVERIFY(at(QStringLiteral("MARIA"), 36, 221)); // responsible party after two drivers
        // The "Señor" line is expected at 230 + 22 + 1 = 253 mm, one more than the result's
        // auxiliar value of 252 checked below.
        QVERIFY(at(QStringLiteral("Señor"), 17, 230 + 22 + 1));
        QCOMPARE(result.auxiliar, 252.0);
    }
};

QTEST_MAIN(TstPainterDevice)
#include "tst_painterdevice.moc"
