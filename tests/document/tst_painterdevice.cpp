/*
 * Qt Test suite that drives the PDF printer device and the extract-page drawing, then reads the
 * written PDFs back through poppler (pdftotext through the test helpers, pdfinfo through QProcess)
 * to check word positions in millimetres, paper size, file names and that failed documents leave
 * nothing behind. The static helpers find words by text, compare positions within a tolerance, and
 * build the grid of cells the page layout must keep every word inside. Each test works in its own
 * temporary directory, where PdfPrinter writes <root>/pdf/<number>.pdf through a scratch folder
 * that must be empty once a document has ended.
 */
#include "document/extractpage.h"
#include "document/painterdevice.h"
#include "document/pdfprinter.h"
#include "document/scratchpdf.h"
#include "support/pdfwords.h"
#include "support/samplepage.h"

#include <QFontInfo>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace zolb;
using namespace zolb::document;
using test::PdfWord;

// Registers PageKind with the meta-type system so it can be a QTest data column read back with
// QFETCH.
Q_DECLARE_METATYPE(zolb::document::PageKind)

class TstPainterDevice : public QObject
{
    Q_OBJECT

private:
    // Default tolerance for the page-layout checks; the text-placement test passes tighter ones of
    // 0.5 and 0.8 mm.
    static constexpr double kTolerance = 1.5; // mm

    static PdfWord word(const QList<PdfWord> &words, const QString &text, int index = 0)
    {
        // Takes the index-th match, so repeated words such as a second name can be picked; with
        // fewer matches a default PdfWord comes back instead of reading out of range.
        const QList<PdfWord> found = test::findWords(words, text);
        return index < found.size() ? found.at(index) : PdfWord{};
    }
    static bool near(double actual, double expected, double tolerance = kTolerance)
    {
        // Inclusive on both sides: 41.5 is near 40 with the default tolerance.
        return qAbs(actual - expected) <= tolerance;
    }
    static QRectF rect(double left, double top, double right, double bottom)
    {
        // Built from two corners, so the arguments are edges in mm rather than QRectF's x, y,
        // width and height.
        return QRectF(QPointF(left, top), QPointF(right, bottom));
    }
    // The page's cells with room for text, the frames' inner parts: a word starts in one of them
    // and must end in the same one.
    static QList<QRectF> pageCells(int drivers, document::PageKind kind)
    {
        QList<QRectF> cells = { rect(15, 50, 200, 69),   rect(15, 69, 140, 75),   rect(140, 69, 200, 75),
                                rect(15, 75, 200, 81),   rect(15, 81, 140, 87),   rect(140, 81, 200, 87),
                                rect(15, 87, 200, 99),   rect(15, 99, 200, 129),  rect(120, 129, 200, 135),
                                rect(15, 129, 120, 135), rect(15, 135, 200, 141), rect(15, 165, 200, 171),
                                rect(15, 171, 48, 183),  rect(48, 171, 88, 183),  rect(88, 171, 138, 183),
                                rect(138, 171, 200, 183), rect(15, 183, 110, 195), rect(110, 183, 200, 195) };
        // Two rows of four cells, 12 mm tall, on these column edges: the row at 141 gives 15–70,
        // 70–115, 115–160 and 160–200.
        const double columns[] = { 15, 70, 115, 160, 200 };
        for (const double top : { 141.0, 153.0 })
            for (int c = 0; c < 4; ++c)
                cells.append(rect(columns[c], top, columns[c + 1], top + 12));
        const double personColumns[] = { 15, 35, 105, 140, 175, 200 };
        // One heading row plus one row per driver, 11 mm apart from 196, each cell reaching from a
        // − 1 to a + 9; with one driver the rows sit at 196 and 207 and the loop leaves a at 218.
        double a = 196;
        for (int k = 0; k <= drivers; ++k, a += 11)
            for (int c = 0; c < 5; ++c)
                cells.append(rect(personColumns[c], a - 1, personColumns[c + 1], a + 9));
        // The contact block starts 1 mm below the last person row, e.g. f = 219 for one driver,
        // then runs 22 mm and is followed by an 8 mm closing row.
        const double f = a + 1;
        cells.append(rect(15, f, kind == document::PageKind::IssueTime ? 85 : 90, f + 22)); // contacts, left of the QR image
        cells.append(rect(110, f, 200, f + 22));
        cells.append(rect(15, f + 22, 200, f + 30));
        return cells;
    }

    static QString pdfInfo(const QString &pdf)
    {
        QProcess process;
        // Waits up to 30 s; if pdfinfo is missing or fails the output is empty, so the callers'
        // contains() checks fail rather than hang.
        process.start(QStringLiteral("pdfinfo"), { pdf });
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

private slots:
    void initTestCase()
    {
        // Every test reads PDFs back through poppler, so the whole suite is skipped without it.
        if (!test::havePdfToText())
            QSKIP("poppler-utils (pdftotext) is not installed; scripts/test installs it");
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("file");
        // Worked cases: each '.', '/', '\\', ':' and inner blank becomes '_', so
        // "../../etc/passwd" turns into six underscores then "etc_passwd"; outer blanks are
        // trimmed, and an empty number falls back to "extracto".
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
        QCOMPARE(document::PdfPrinter::fileName(number), file);
        // filePath places the sanitized name in a "pdf" folder under the given root.
        QCOMPARE(document::PdfPrinter::filePath(QStringLiteral("/r"), number), QStringLiteral("/r/pdf/") + file);
    }

    void standInFonts()
    {
        // Metric-compatible faces stand in where Arial and Verdana are missing.
        document::PainterDevice::installFontSubstitutes();
        // Either the real face or its metric-compatible substitute is accepted, as the machine may
        // have one or the other.
        const QString arial = QFontInfo(document::PainterDevice::pageFont(QStringLiteral("Arial"), 10)).family();
        const QString verdana = QFontInfo(document::PainterDevice::pageFont(QStringLiteral("Verdana"), 10)).family();
        QVERIFY2(arial == QStringLiteral("Arial") || arial == QStringLiteral("Liberation Sans"), qPrintable(arial));
        QVERIFY2(verdana == QStringLiteral("Verdana") || verdana == QStringLiteral("DejaVu Sans"), qPrintable(verdana));
    }

    void textPlacement()
    {
        QTemporaryDir dir;
        // The lambda supplies the number the file is named after, so the output lands in
        // pdf/123.pdf.
        document::PdfPrinter device(dir.path(), [] { return QStringLiteral("123"); });
        QCOMPARE(device.deviceName(), QStringLiteral("PRINTER PDF"));
        device.setPosition(30, 40);
        device.print(QStringLiteral("HOLA"));
        // A plain print ends its line and returns x to 0.
        QCOMPARE(device.x(), 0.0);
        device.print(QStringLiteral("SIGUE"));
        device.setPosition(20, 100);
        device.setFont(QStringLiteral("Arial"), 8);
        device.setLeftMargin(20);
        // Both CR LF and a bare LF break the line; each new line starts at the left margin of 20.
        device.print(QStringLiteral("UNO\r\nDOS\nTRES"));
        device.setFontSize(10);
        // PUNTO is still expected at x = 20: its line was started when TRES ended, while the
        // margin was 20, so the new margin only reaches later line breaks.
        device.setLeftMargin(0);
        device.print(QStringLiteral("PUNTO"));
        device.setPosition(50, 150);
        // Passing false keeps the position right after the text, so AAA and BBB read back as one
        // word.
        device.print(QStringLiteral("AAA"), false);
        device.print(QStringLiteral("BBB"), false);
        device.printNumber(5);
        QVERIFY(device.box(10, 10, 100, 20));
        // The file exists only after endDocument, which is why the path checks follow it.
        QVERIFY(device.endDocument());

        const QString pdf = dir.filePath(QStringLiteral("pdf/123.pdf"));
        QCOMPARE(device.lastFile(), pdf);
        QVERIFY(QFileInfo::exists(pdf));
        // Hidden files are listed too, so no leftover of the scratch write can go unseen.
        QCOMPARE(QDir(document::scratchFolder(dir.filePath(QStringLiteral("pdf")))).entryList(QDir::Files | QDir::Hidden),
                 QStringList());
        // With no paper size set the page is US letter.
        QVERIFY(pdfInfo(pdf).contains(QStringLiteral("612 x 792 pts"))); // letter

        QString error;
        const QList<PdfWord> words = test::pdfWords(pdf, &error);
        QVERIFY2(!words.isEmpty(), qPrintable(error));
        const PdfWord hola = word(words, QStringLiteral("HOLA"));
        QVERIFY2(near(hola.left, 30, 0.5) && near(hola.top, 40, 0.8), qPrintable(QString::number(hola.top)));
        // A text that ends its line leaves the next one at x = 0, one line height (about 4 mm at 10 pt) lower.
        const PdfWord sigue = word(words, QStringLiteral("SIGUE"));
        QVERIFY(near(sigue.left, 0, 0.5));
        QVERIFY2(sigue.top - hola.top > 3.5 && sigue.top - hola.top < 4.8, qPrintable(QString::number(sigue.top)));
        // With a left margin of 20 every further line starts at x = 20 too.
        for (const QString &text : { QStringLiteral("UNO"), QStringLiteral("DOS"), QStringLiteral("TRES"),
                                     QStringLiteral("PUNTO") })
            QVERIFY2(near(word(words, text).left, 20, 0.5), qPrintable(text));
        // At 8 pt the line step is smaller than at 10 pt but still above 2.5 mm.
        QVERIFY(word(words, QStringLiteral("DOS")).top > word(words, QStringLiteral("UNO")).top + 2.5);
        QVERIFY(word(words, QStringLiteral("TRES")).top > word(words, QStringLiteral("DOS")).top + 2.5);
        // A text that stays leaves the position right behind it; numbers have a blank before them.
        const PdfWord aaa = word(words, QStringLiteral("AAABBB"));
        QVERIFY2(near(aaa.left, 50, 0.5), "texts that stay run on");
        const PdfWord five = word(words, QStringLiteral("5"));
        QVERIFY(five.left > aaa.right + 0.5 && near(five.top, 150, 0.8));
    }

    void failureLeavesNoFile()
    {
        QTemporaryDir dir;
        document::PdfPrinter device(dir.path(), [] { return QStringLiteral("77"); });
        const QString pdf = dir.filePath(QStringLiteral("pdf/77.pdf"));
        device.setPosition(20, 20);
        device.print(QStringLiteral("PRIMERO"));
        // This first document is the reference the failed one below must not disturb.
        QVERIFY(device.endDocument());

        device.print(QStringLiteral("SEGUNDO"));
        // The missing picture makes the second document fail, and the error names the file.
        QVERIFY(!device.image(dir.filePath(QStringLiteral("nope.jpg")), 10, 10, 20, 20));
        QVERIFY(device.errorString().contains(QStringLiteral("nope.jpg")));
        // The abandoned document neither replaced the first one nor left a partial file behind.
        QCOMPARE(test::pdfWords(pdf).first().text, QStringLiteral("PRIMERO"));
        QCOMPARE(QDir(document::scratchFolder(dir.filePath(QStringLiteral("pdf")))).entryList(QDir::Files | QDir::Hidden),
                 QStringList());

        // The next document replaces the file, on legal paper once asked for.
        device.setPaperSize(document::PaperSize::Legal);
        device.setPortrait();
        device.print(QStringLiteral("TERCERO"));
        QVERIFY(device.endDocument());
        QCOMPARE(test::pdfWords(pdf).first().text, QStringLiteral("TERCERO"));
        // Legal is 8.5 × 14 in, which is 612 × 1008 pt.
        QVERIFY(pdfInfo(pdf).contains(QStringLiteral("612 x 1008 pts")));
    }

    void unwritableFolderIsAnError()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("pdf")));
        // A plain file named "pdf" stops the printer from creating its output folder.
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        document::PdfPrinter device(dir.path(), [] { return QStringLiteral("1"); });
        device.print(QStringLiteral("X"));
        // print returns nothing, so the failure is seen at the first call that reports a result.
        QVERIFY(!device.box(1, 1, 2, 2));
        QVERIFY(!device.errorString().isEmpty());
    }

    // The issue-time page written by "PRINTER PDF" and read back by poppler.
    void extractPageInPdf()
    {
        QTemporaryDir dir;
        // Writes the pictures the page draws, such as the image that stands beside the contacts,
        // into the folder passed to drawExtractPage.
        QVERIFY(test::writePagePictures(dir.path()));
        const document::datos_extracto datos = test::samplePage(2);
        // The output is named after datos.nzolb, which is why the path below uses that number.
        const auto device = document::openPdfPrinter(dir.path(), datos.nzolb);
        const document::ExtractPageResult result =
            document::drawExtractPage(*device, datos, document::PageKind::IssueTime, dir.path(), test::sampleSettings());
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(device->endDocument());

        const QString pdf = dir.filePath(QStringLiteral("pdf/568000123202401230007.pdf"));
        // ZOLB_KEEP_PDF=<file> keeps the page for a look.
        if (const QString keep = qEnvironmentVariable("ZOLB_KEEP_PDF"); !keep.isEmpty()) {
            // QFile::copy does not overwrite, so an older kept copy is removed first.
            QFile::remove(keep);
            QFile::copy(pdf, keep);
        }
        QString error;
        const QList<PdfWord> words = test::pdfWords(pdf, &error);
        QVERIFY2(!words.isEmpty(), qPrintable(error));
        // Uses the default 1.5 mm tolerance, looser than the single-line checks above.
        const auto at = [&](const QString &text, double x, double y, int index = 0) {
            const PdfWord w = word(words, text, index);
            return near(w.left, x) && near(w.top, y);
        };
        QVERIFY(at(QStringLiteral("ZOLB"), 65, 52));
        QVERIFY(at(QStringLiteral("DE"), 58, 57));
        QVERIFY(at(QStringLiteral("568000123202401230007"), 76, 62));
        QVERIFY(at(QStringLiteral("PEDRO"), 36, 199));
        QVERIFY(at(QStringLiteral("JUAN"), 36, 210));
        // The responsible party takes the row after the two driver rows, 11 mm below JUAN.
        QVERIFY(at(QStringLiteral("MARIA"), 36, 221)); // responsible party after two drivers
        // With two drivers the contact block starts at 196 + 3 × 11 + 1 = 230 and is 22 mm tall,
        // so the closing text sits 1 mm below its end, at 253.
        QVERIFY(at(QStringLiteral("Señor"), 17, 230 + 22 + 1));
        // Expected to equal the end of the contact block, 230 + 22.
        QCOMPARE(result.auxiliar, 252.0);
    }

    // Realistic long values, read back by poppler: every word inside the paper and its cell, and
    // the text layer holding the exact texts.
    void longValuesInPdf_data()
    {
        QTest::addColumn<document::PageKind>("kind");
        QTest::addColumn<bool>("blanks");
        // Routes with and without blanks exercise both word wrapping and breaking inside one long
        // run, on both page kinds.
        QTest::newRow("issue-time, route with blanks") << document::PageKind::IssueTime << true;
        QTest::newRow("issue-time, route without blanks") << document::PageKind::IssueTime << false;
        QTest::newRow("reprint, route with blanks") << document::PageKind::Reprint << true;
        QTest::newRow("reprint, route without blanks") << document::PageKind::Reprint << false;
    }
    void longValuesInPdf()
    {
        QFETCH(document::PageKind, kind);
        QFETCH(bool, blanks);
        QTemporaryDir dir;
        QVERIFY(test::writePagePictures(dir.path()));
        document::datos_extracto datos = test::samplePage(1);
        datos.razon = QStringLiteral("ASOCIACION DE TRANSPORTADORES ESCOLARES DEL ORIENTE ANTIOQUE");
        datos.contratante = QStringLiteral("ASOCIACION DE PADRES DE FAMILIA DEL COLEGIO DEPARTAMENTAL SAN JOSE");
        datos.objeto_ct = QStringLiteral("Transporte escolar unificado de la asociación, ida y regreso");
        QString route;
        // Repeats the pattern and cuts it to exactly 250 characters, so the last city may end
        // mid-word.
        while (route.size() < 250)
            route += blanks ? QStringLiteral("BOGOTA, CHIA, CAJICA, ZIPAQUIRA, ") : QStringLiteral("BOGOTACHIACAJICA");
        route.truncate(250);
        datos.destino_ct = route;
        datos.convenio = 2;
        datos.convenio_con = QStringLiteral("UNION TEMPORAL TRANSPORTES ESPECIALES DEL NORTE Y DEL SUR DE COLOMBIA");
        datos.marca = QStringLiteral("MERCEDES-BENZ SPRINTER 515 CDI");
        datos.conductores[0].nombre = QStringLiteral("MARIA DE LOS ANGELES RODRIGUEZ DE LA TORRE Y VILLAMIZAR");
        base::InstallationSettings settings = test::sampleSettings();
        const QString address = QStringLiteral("CARRERA 45 # 123-67 Oficina 1203 BOGOTA");
        const QString email = QStringLiteral("contabilidad@transporteslasabana.com.co");
        settings.issueContacts.address = settings.reprintContacts.address = address;
        settings.issueContacts.email1 = settings.reprintContacts.email1 = email;
        // The values must pass the fit check first; otherwise a drawing failure would say nothing
        // about layout.
        QVERIFY(document::pageFits(datos, kind, settings).ok);

        const auto device = document::openPdfPrinter(dir.path(), datos.nzolb);
        const document::ExtractPageResult result = document::drawExtractPage(*device, datos, kind, dir.path(), settings);
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(device->endDocument());
        const QString pdf = dir.filePath(QStringLiteral("pdf/568000123202401230007.pdf"));

        QString error;
        const QList<PdfWord> words = test::pdfWords(pdf, &error);
        QVERIFY2(!words.isEmpty(), qPrintable(error));
        // One driver, as in the sample used here, so the person rows and contact block sit where
        // pageCells(1, …) puts them.
        const QList<QRectF> cells = pageCells(1, kind);
        for (const PdfWord &w : words) {
            const auto cell = std::find_if(cells.begin(), cells.end(),
                                           [&](const QRectF &c) { return c.contains(w.left + 0.01, w.top + 0.01); });
            const QString where = QStringLiteral("%1 (%2, %3)-(%4, %5)").arg(w.text).arg(w.left).arg(w.top).arg(w.right).arg(w.bottom);
            QVERIFY2(cell != cells.end(), qPrintable(where + QStringLiteral(" is in no cell")));
            // The word must also end inside the cell it started in, not spill into a neighbour.
            QVERIFY2(w.right <= cell->right() && w.bottom <= cell->bottom(),
                     qPrintable(where + QStringLiteral(" leaves its cell")));
        }

        // The text layer: exact texts, blanks as U+0020, no ligature characters. (pdftotext joins a
        // line ending in '-' to the next one, so the routes here have none.)
        const QString text = test::pdfText(pdf);
        // Collapsing line breaks lets text wrapped over several lines match as one string.
        const QString flat = text.simplified();
        // Text with all whitespace removed, for the route without blanks, which can be broken
        // anywhere across lines.
        const QString layerWithout = QString(text).remove(QRegularExpression(QStringLiteral("\\s")));
        for (const QString &expected : { QStringLiteral("RAZON SOCIAL : ") + datos.razon, datos.objeto_ct, address,
                                         email, QStringLiteral("este llevará a un servidor certificado SSL"),
                                         QStringLiteral("https://zolb.example.co, donde se podrá verificar los datos") })
            QVERIFY2(flat.contains(expected), qPrintable(expected));
        QVERIFY2(blanks ? flat.contains(route.simplified()) : layerWithout.contains(route), qPrintable(text));
        // U+FB01 is the "fi" ligature, which would break searches for the exact text.
        QVERIFY(!text.contains(QChar(0xFB01)));
        QVERIFY(!text.contains(QLatin1Char('\t')));
        // The set of characters the PDF's fonts map glyphs back to, checked apart from what
        // pdftotext prints.
        const QSet<char32_t> mapped = test::pdfMappedCharacters(pdf);
        // Guards that the map was read at all, so the absence checks below mean something.
        QVERIFY(mapped.contains(U' ') || mapped.contains(U'A'));
        QVERIFY2(!mapped.contains(U'\t'), "a glyph reads back as TAB");
        // U+FB00 to U+FB06 are the Latin ligatures; none may appear in the map.
        for (char32_t ligature = 0xFB00; ligature <= 0xFB06; ++ligature)
            QVERIFY(!mapped.contains(ligature));
    }
};

QTEST_MAIN(TstPainterDevice)
#include "tst_painterdevice.moc"
