/*
 * Tests DocumentCheck, which checks a saved extract PDF against an expected number and
 * verification address and answers with a DocumentProblem and detail text. It also tests
 * decodeQrCode on its own. drawExtract draws a page with drawExtractPage onto a PdfPrinter inside
 * a temporary directory. The page's QR image is encoded by QrRun for the page's own number,
 * encoded for kOtherNumber, or left blank white. Further cases damage drawn files byte by byte,
 * reuse one checker over hundreds of reads, and feed images from the built-in encoder straight to
 * the decoder.
 */
#include "document/documentcheck.h"
#include "document/extractpage.h"
#include "document/pdfprinter.h"
#include "document/qrcode.h"
#include "document/qrrun.h"
#include "document/verification.h"
#include "support/samplepage.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

using namespace zolb;
using namespace zolb::document;

namespace {

// A number other than the sample page's. It serves both as a drawn page number and as QR content,
// so that mismatches with m_number can be produced.
const QString kOtherNumber = QStringLiteral("568000123202401239999");

// How the QR image of a drawn page is made.
enum class QrImage { OwnAddress, OtherAddress, Blank };

} // namespace

// Registering these types lets them be QTest data columns and QFETCH targets.
Q_DECLARE_METATYPE(QrImage)
Q_DECLARE_METATYPE(document::DocumentProblem)

// Extract PDFs drawn the way a save draws them, then checked as the save and an archive check do.
class TestDocumentCheck : public QObject
{
    Q_OBJECT

private:
    // Every drawn extract gets its own subfolder here, and QTemporaryDir removes the whole tree
    // when the test object is destroyed.
    QTemporaryDir m_dir;
    base::InstallationSettings m_settings = test::sampleSettings();
    QString m_number = test::samplePage().nzolb;

    // The save-time address that checks compare result.decoded and detail text against.
    QString address(const QString &number) const { return document::verificationAddress(m_settings, document::QrHost::Save, number); }

    // The issue-time page of number with its QR image made as asked, as pdf/<number>.pdf of folder.
    QString drawExtract(const QString &folder, const QString &number, QrImage qr)
    {
        // Any failure returns an empty path instead of stopping the test. Some callers verify that
        // the path is not empty; the others let the check fail on a bad path.
        if (!QDir().mkpath(folder) || !test::writePagePictures(folder))
            return {};
        // The sample page with three drivers, renumbered to the number asked for.
        document::datos_extracto datos = test::samplePage(3);
        datos.nzolb = number;
        if (qr == QrImage::Blank) {
            // A plain white square contains no QR symbol, so a check of this page must report
            // QrUnreadable.
            QImage white(245, 245, QImage::Format_RGB32);
            white.fill(Qt::white);
            datos.qrCode = white;
        } else {
            // OwnAddress encodes the drawn number and OtherAddress always encodes kOtherNumber.
            // QrRun turns the number into the full Save address, which is what address() also
            // builds.
            const QString encoded = qr == QrImage::OwnAddress ? number : kOtherNumber;
            const document::QrResult made = document::QrRun(folder, m_settings).run(encoded, document::QrHost::Save);
            if (!made)
                return {};
            datos.qrCode = made.image;
        }
        document::PdfPrinter device(folder, [number] { return number; });
        // endDocument runs only if drawing succeeded, because || stops at the first true operand.
        // The path is returned only when both steps succeed.
        if (!document::drawExtractPage(device, datos, document::PageKind::IssueTime, folder, m_settings).ok || !device.endDocument())
            return {};
        return device.lastFile();
    }

private slots:
    // detailHolds is a substring the detail must contain, and an empty QString matches any detail.
    // For a page drawn with another number, the detail must name m_number, the number looked for.
    // For a foreign QR code, the detail must name the address that was decoded.
    void extractDocuments_data()
    {
        QTest::addColumn<QString>("drawnNumber");
        QTest::addColumn<QrImage>("qr");
        QTest::addColumn<document::DocumentProblem>("problem");
        QTest::addColumn<QString>("detailHolds");

        QTest::newRow("as saved") << m_number << QrImage::OwnAddress << document::DocumentProblem::None << QString();
        QTest::newRow("another extract's page")
            << kOtherNumber << QrImage::OtherAddress << document::DocumentProblem::NumberMissing << m_number;
        QTest::newRow("QR code of another extract")
            << m_number << QrImage::OtherAddress << document::DocumentProblem::QrOtherAddress << address(kOtherNumber);
        QTest::newRow("blank QR image") << m_number << QrImage::Blank << document::DocumentProblem::QrUnreadable
                                        << QStringLiteral("no se puede leer");
    }

    void longVerificationHost()
    {
        // A longer address makes a denser symbol, with finer modules on the page.
        const base::InstallationSettings usual = m_settings;
        m_settings.verificationHost = QStringLiteral("verificacion-de-extractos.transportes-especiales-del-norte.example.com.co");
        const QString drawn = drawExtract(m_dir.filePath(QStringLiteral("long-host")), m_number, QrImage::OwnAddress);
        const document::DocumentCheckResult result = document::DocumentCheck().check(drawn, m_number, address(m_number));
        // Put back before any QVERIFY can return early, so later cases still see the sample
        // settings.
        m_settings = usual;
        QVERIFY2(result.ok(), qPrintable(result.detail));
    }
    void extractDocuments()
    {
        QFETCH(QString, drawnNumber);
        QFETCH(QrImage, qr);
        QFETCH(document::DocumentProblem, problem);
        QFETCH(QString, detailHolds);
        // Each row draws into a folder named after its data tag, so rows never overwrite each
        // other's files.
        const QString drawn = drawExtract(m_dir.filePath(QString::fromLatin1(QTest::currentDataTag())), drawnNumber, qr);
        QVERIFY(!drawn.isEmpty());

        const document::DocumentCheckResult result = document::DocumentCheck().check(drawn, m_number, address(m_number));
        QVERIFY2(result.problem == problem, qPrintable(result.detail));
        // ok() must be true exactly when no problem is reported.
        QCOMPARE(result.ok(), problem == document::DocumentProblem::None);
        QVERIFY2(result.detail.contains(detailHolds), qPrintable(result.detail));
        // Only a clean check must hand back the decoded address itself.
        if (problem == document::DocumentProblem::None)
            QCOMPARE(result.decoded, address(m_number));
    }

    // Missing is for an absent file. Incomplete is for files whose bytes are broken or are not a
    // PDF. DoesNotOpen is for well-formed files that do not hold a single extract page.
    void damagedFiles_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<document::DocumentProblem>("problem");
        QTest::newRow("missing") << QStringLiteral("remove") << document::DocumentProblem::Missing;
        QTest::newRow("cut at a third") << QStringLiteral("third") << document::DocumentProblem::Incomplete;
        QTest::newRow("end mark cut off") << QStringLiteral("eof") << document::DocumentProblem::Incomplete;
        QTest::newRow("cross-reference offset moved") << QStringLiteral("offset") << document::DocumentProblem::Incomplete;
        QTest::newRow("not a PDF") << QStringLiteral("text") << document::DocumentProblem::Incomplete;
        QTest::newRow("whole in shape, nothing inside") << QStringLiteral("hollow") << document::DocumentProblem::DoesNotOpen;
        QTest::newRow("two pages") << QStringLiteral("two pages") << document::DocumentProblem::DoesNotOpen;
    }
    void damagedFiles()
    {
        QFETCH(QString, damage);
        QFETCH(document::DocumentProblem, problem);
        const QString folder = m_dir.filePath(QStringLiteral("damaged-") + damage);
        const QString path = drawExtract(folder, m_number, QrImage::OwnAddress);
        QVERIFY(!path.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();

        if (damage == QStringLiteral("remove")) {
            QVERIFY(QFile::remove(path));
        } else {
            if (damage == QStringLiteral("third")) {
                // Keeps only the first third, so a 30000-byte file becomes 10000 bytes and loses
                // its trailer.
                bytes.truncate(bytes.size() / 3);
            } else if (damage == QStringLiteral("eof")) {
                // chop removes everything from the last %%EOF onward, so the end marker and
                // whatever follows it are gone.
                bytes.chop(bytes.size() - bytes.lastIndexOf("%%EOF"));
            } else if (damage == QStringLiteral("offset")) {
                // The offset's digits start 10 bytes after "startxref": the nine letters plus the
                // line end. The digits are replaced by the same value minus 7, so 12345 becomes
                // 12338 and no longer points at the cross-reference table.
                const qsizetype at = bytes.lastIndexOf("startxref") + 10;
                const qsizetype end = bytes.indexOf('\n', at);
                bytes.replace(at, end - at, QByteArray::number(bytes.mid(at, end - at).toLongLong() - 7));
            } else if (damage == QStringLiteral("text")) {
                bytes = "Este archivo no es un PDF.\n";
            } else if (damage == QStringLiteral("hollow")) {
                // A complete but empty PDF: the 9-byte header, a one-entry xref, a trailer, and
                // startxref pointing at offset 9, which is right after the header. It has no
                // catalog and no pages.
                const QByteArray head = "%PDF-1.4\n";
                bytes = head + "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 >>\nstartxref\n"
                    + QByteArray::number(head.size()) + "\n%%EOF\n";
            } else if (damage == QStringLiteral("two pages")) {
                // QPdfWriter rewrites the file as two pages, each showing the number.
                // painter.end() finishes the file on disk before it is read back.
                QPdfWriter writer(path);
                QPainter painter(&writer);
                painter.drawText(100, 100, m_number);
                writer.newPage();
                painter.drawText(100, 100, m_number);
                painter.end();
                QFile two(path);
                QVERIFY(two.open(QIODevice::ReadOnly));
                bytes = two.readAll();
            }
            // Every damage except removal writes the changed bytes back over the same path.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
            file.close();
        }

        const document::DocumentCheckResult result = document::DocumentCheck().check(path, m_number, address(m_number));
        QVERIFY2(result.problem == problem, qPrintable(result.detail));
        QVERIFY(!result.ok());
        // Whatever the problem, the detail must name the file with native separators, and every
        // problem must have a non-empty label.
        QVERIFY2(result.detail.contains(QDir::toNativeSeparators(path)), qPrintable(result.detail));
        QVERIFY(!document::problemLabel(result.problem).isEmpty());
    }

    void oneCheckerServesManyFiles()
    {
        // The archive check keeps one checker: a bad file between good ones changes nothing for them.
        const QString good = drawExtract(m_dir.filePath(QStringLiteral("many")), m_number, QrImage::OwnAddress);
        const QString blank = drawExtract(m_dir.filePath(QStringLiteral("many-blank")), m_number, QrImage::Blank);
        document::DocumentCheck check;
        QVERIFY(check.check(good, m_number, address(m_number)).ok());
        QCOMPARE(check.check(blank, m_number, address(m_number)).problem, document::DocumentProblem::QrUnreadable);
        // The good file still passes after the failed read, so a failure does not affect the next
        // check.
        QVERIFY(check.check(good, m_number, address(m_number)).ok());
        // Its QR reader is made anew every few hundred images (zbar's keeps a little of each): reading
        // goes on the same across the renewals.
        const QString other = drawExtract(m_dir.filePath(QStringLiteral("many-other")), m_number, QrImage::OtherAddress);
        // The reads alternate between the own-address page and the other-address page, so each
        // read must return its own file's address. A reader that carried over any earlier result
        // would fail.
        for (int i = 0; i < 600; ++i) {
            const bool own = i % 2 == 0;
            const document::DocumentCheckResult result = check.check(own ? good : other, m_number, address(m_number));
            QVERIFY2(result.decoded == address(own ? m_number : kOtherNumber), qPrintable(QString::number(i) + result.detail));
        }
    }

    // An empty expected text means no value may come back. The second row converts the symbol to
    // ARGB32 and shrinks it to 60%, so a 200 by 200 symbol becomes 120 by 120.
    void decodesImagesOfTheEncoder_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QString>("text");
        const QString text = address(m_number);
        const QImage symbol = document::QrCode::render(text.toUtf8());
        QTest::newRow("built-in encoder") << symbol << text;
        QTest::newRow("colour, scaled down")
            << symbol.convertToFormat(QImage::Format_ARGB32).scaled(symbol.size() * 0.6) << text;
        QImage white(200, 200, QImage::Format_RGB32);
        white.fill(Qt::white);
        QTest::newRow("blank") << white << QString();
        QTest::newRow("null image") << QImage() << QString();
    }
    void decodesImagesOfTheEncoder()
    {
        QFETCH(QImage, image);
        QFETCH(QString, text);
        const std::optional<QString> decoded = document::decodeQrCode(image);
        // has_value must match whether text is expected, so blank and null images must give no
        // value at all, not an empty string.
        QCOMPARE(decoded.has_value(), !text.isEmpty());
        if (decoded)
            QCOMPARE(*decoded, text);
    }
};

QTEST_MAIN(TestDocumentCheck)
#include "tst_documentcheck.moc"
