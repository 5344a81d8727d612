/*
 * Tests the QR step, which turns an extract number into a verification address, writes a
 * generaqr.bat line naming that address, makes QR.png and converts it to QR.jpg in a program
 * folder. QrRun is built from the folder and from the InstallationSettings read out of its
 * zolb.ini. There, configure sets the two verification hosts and, optionally, outside encoder and
 * converter programs; an empty setting selects the built-in step. Outside programs are small shell
 * scripts written into the folder, so exit codes, hangs and missing output can be staged. The
 * images are checked by size and pixels and, when zbarimg is installed, decoded back to the
 * address.
 */
#include "output/installationsettings.h"
#include "output/qrcode.h"
#include "output/qrrun.h"
#include "output/qrstep.h"
#include "support/testfolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace zolb;
using namespace zolb::output;

namespace {

// An extract number shared by the tests; it appears unchanged inside every expected address.
const QString kNumber = QStringLiteral("150011923202400120007");
// The Save host; Reprint uses the www host below, as the batch-file rows show.
const QString kHost = QStringLiteral("verifica.transportes.example.co");
const QString kHostWww = QStringLiteral("www.verifica.transportes.example.co");

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// unequal to any expected content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// zolb.ini of a program folder with our hosts and, when given, outside QR programs.
InstallationSettings configure(const QString &ruta, const QString &encoder = {}, const QString &converter = {})
{
    InstallationSettings::load(ruta); // writes the defaults
    {
        // The QSettings lives in its own block so its changes are written out when it is
        // destroyed, before the second load reads the file back.
        QSettings ini(QDir(ruta).filePath(InstallationSettings::kFileName), QSettings::IniFormat);
        ini.setValue(QStringLiteral("verificacion/host"), kHost);
        ini.setValue(QStringLiteral("verificacion/host_www"), kHostWww);
        // Empty encoder and converter names are written as well, which leaves the built-in step in
        // use.
        ini.setValue(QStringLiteral("qr/codificador"), encoder);
        ini.setValue(QStringLiteral("qr/conversor"), converter);
    }
    return InstallationSettings::load(ruta);
}

// Writes a shell script with a shebang line and marks it executable for its owner. Returns the
// path, or an empty string when the file cannot be created.
QString writeScript(const QString &path, const QString &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n" + body.toUtf8() + "\n");
    file.close();
    // Without the execute bits, the run would fail to start the script instead of seeing the exit
    // code the script chose.
    file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
    return path;
}

// What a real reader finds in an image, or an empty text.
QString decode(const QString &image)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), { QStringLiteral("--raw"), QStringLiteral("-q"), image });
    // --raw prints only the payload and -q drops the summary. A reader that runs past 20 seconds
    // or exits non-zero yields an empty text.
    if (!zbar.waitForFinished(20000) || zbar.exitCode() != 0)
        return {};
    QString text = QString::fromUtf8(zbar.readAllStandardOutput());
    // The payload is printed with a trailing newline, which would otherwise spoil the comparison
    // with the address.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// Decoding checks are skipped, not failed, on machines without zbarimg on the PATH.
bool haveZbar()
{
    return !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty();
}

} // namespace

class TestQr : public QObject
{
    Q_OBJECT

private slots:
    void batchFileHoldsTheLine_data();
    void batchFileHoldsTheLine();
    void secondRunReplacesTheFirst();
    void builtInImageDecodesToTheAddress();
    void staleImagesGoWhenTheEncoderFails();
    void outsideProgramsGetAnArgumentList_data();
    void outsideProgramsGetAnArgumentList();
    void outsideProgramFailuresAreReported_data();
    void outsideProgramFailuresAreReported();
    void operatorIsTold_data();
    void operatorIsTold();
};

// The expected line is exactly the command, then the address built from the host, /zolb/, the
// number and .pdf, then a CRLF ending.
void TestQr::batchFileHoldsTheLine_data()
{
    QTest::addColumn<QrHost>("host");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("save: bare host") << QrHost::Save
        << QByteArray("qrcode.exe -o QR.png -s 5 -l H "
                      "https://verifica.transportes.example.co/zolb/150011923202400120007.pdf\r\n");
    QTest::newRow("reprint: www host") << QrHost::Reprint
        << QByteArray("qrcode.exe -o QR.png -s 5 -l H "
                      "https://www.verifica.transportes.example.co/zolb/150011923202400120007.pdf\r\n");
}

void TestQr::batchFileHoldsTheLine()
{
    QFETCH(QrHost, host);
    QFETCH(QByteArray, expected);
    QTemporaryDir ruta;
    // Each row configures its own fresh temporary folder, so it starts from a default zolb.ini.
    const QrResult result = QrRun(ruta.path(), configure(ruta.path())).run(kNumber, host);
    QVERIFY2(result.ok, qPrintable(result.message));
    QCOMPARE(readAll(ruta.filePath(QStringLiteral("generaqr.bat"))), expected);
    // The address is the line without its 31-character prefix "qrcode.exe -o QR.png -s 5 -l H "
    // and its 2-byte CRLF, hence mid(31, size - 33).
    QCOMPARE(result.address.toUtf8(), expected.mid(31, expected.size() - 33));
}

void TestQr::secondRunReplacesTheFirst()
{
    QTemporaryDir ruta;
    // One QrRun serves both runs, so the second run must rewrite the batch file rather than append
    // to it.
    const QrRun run(ruta.path(), configure(ruta.path()));
    QVERIFY(run.run(QStringLiteral("150011923202400120007"), QrHost::Save).ok);
    // A shorter second line shows that nothing of the first one is left behind.
    QVERIFY(run.run(QStringLiteral("1500119232024001208"), QrHost::Save).ok);
    const QString second = QStringLiteral("https://verifica.transportes.example.co/zolb/1500119232024001208.pdf");
    QCOMPARE(readAll(ruta.filePath(QStringLiteral("generaqr.bat"))),
             "qrcode.exe -o QR.png -s 5 -l H " + second.toUtf8() + "\r\n");
    if (!haveZbar())
        QSKIP("zbarimg (zbar-tools) is not installed");
    // The converted JPEG must hold the second address too, showing that the image is remade on
    // each run.
    QCOMPARE(decode(ruta.filePath(QStringLiteral("QR.jpg"))), second);
}

void TestQr::builtInImageDecodesToTheAddress()
{
    QTemporaryDir ruta;
    const QrResult result = QrRun(ruta.path(), configure(ruta.path())).run(kNumber, QrHost::Save);
    QVERIFY2(result.ok, qPrintable(result.message));
    // The built-in step reports the JPEG as its image, while the PNG stays beside it for the
    // checks below.
    QCOMPARE(result.imagePath, ruta.filePath(QStringLiteral("QR.jpg")));

    // Module size 5 and a quiet zone of 4 modules around a symbol of 17 + 4 * version modules.
    const QImage png(ruta.filePath(QStringLiteral("QR.png")));
    QVERIFY(!png.isNull());
    QCOMPARE(png.width(), png.height());
    QCOMPARE(png.width() % 5, 0);
    // Dividing by the 5-pixel module and dropping the 8 quiet modules leaves the symbol side. For
    // a version 2 symbol, 165 pixels give 165 / 5 - 8 = 25 modules, and (25 - 17) % 4 = 0.
    const int modules = png.width() / 5 - 8;
    QCOMPARE((modules - 17) % 4, 0);
    // The quiet zone covers pixels 0 to 19 (4 modules of 5 pixels), so pixel 19 is its last white
    // one and pixel 20 the first dark one of the corner finder.
    QCOMPARE(qGray(png.pixel(19, 19)), 255); // quiet zone
    QCOMPARE(qGray(png.pixel(20, 20)), 0);   // top-left finder pattern

    const QImage jpg(result.imagePath);
    // Conversion keeps the pixel size of the PNG.
    QCOMPARE(jpg.size(), png.size());
    if (!haveZbar())
        QSKIP("zbarimg (zbar-tools) is not installed");
    QCOMPARE(decode(result.imagePath), result.address);
}

// Images made for another address are planted before running an encoder that exits 1. Their
// absence afterwards shows that the failed run removed them, so no wrong code is left to print.
void TestQr::staleImagesGoWhenTheEncoderFails()
{
    QTemporaryDir ruta;
    QVERIFY(QrCode::writePng("https://otra.example.co/zolb/999.pdf", ruta.filePath(QStringLiteral("QR.png"))));
    QVERIFY(QFile::copy(ruta.filePath(QStringLiteral("QR.png")), ruta.filePath(QStringLiteral("QR.jpg"))));
    writeScript(ruta.filePath(QStringLiteral("falla.sh")), QStringLiteral("exit 1"));

    const QrResult result =
        QrRun(ruta.path(), configure(ruta.path(), QStringLiteral("falla.sh"))).run(kNumber, QrHost::Save);
    QVERIFY(!result.ok);
    QVERIFY(!result.message.isEmpty());
    QVERIFY(!QFile::exists(ruta.filePath(QStringLiteral("QR.jpg"))));
    QVERIFY(!QFile::exists(ruta.filePath(QStringLiteral("QR.png"))));
}

void TestQr::outsideProgramsGetAnArgumentList_data()
{
    QTest::addColumn<QString>("number");
    QTest::newRow("plain number") << kNumber;
    // The second number holds blanks, both quote kinds, command substitutions and shell
    // separators. If a shell parsed the arguments, the hecho files would appear or the address
    // would split into several arguments.
    QTest::newRow("blanks, quotes and shell signs") << QStringLiteral("A B\"C'D $(touch hecho) `touch hecho2`;|&*");
}

void TestQr::outsideProgramsGetAnArgumentList()
{
    QFETCH(QString, number);
    if (QStandardPaths::findExecutable(QStringLiteral("qrencode")).isEmpty())
        QSKIP("qrencode is not installed");
    QTemporaryDir ruta;
    QTemporaryDir elsewhere;
    // Each script records its working folder in <script>.cwd and each argument, one per line, in
    // <script>.args, using $0 for its own path.
    const QString log = QStringLiteral("pwd > \"$0.cwd\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
    // The encoder is found in the program folder by its bare name, the converter by an absolute path.
    const QString encoder = writeScript(ruta.filePath(QStringLiteral("codificar.sh")), log + QStringLiteral("exec qrencode \"$@\""));
    // The converter lives in a second temporary folder and is configured by absolute path, while
    // the run still happens in the program folder.
    const QString converter = writeScript(elsewhere.filePath(QStringLiteral("convertir.sh")), log + QStringLiteral("cp \"$1\" \"$2\""));

    const QrResult result = QrRun(ruta.path(), configure(ruta.path(), QStringLiteral("codificar.sh"), converter))
                                .run(number, QrHost::Reprint);
    QVERIFY2(result.ok, qPrintable(result.message));
    QCOMPARE(result.address, QStringLiteral("https://") + kHostWww + QStringLiteral("/zolb/") + number + QStringLiteral(".pdf"));

    const QString canonicalRuta = QDir(ruta.path()).canonicalPath();
    // Both programs run with the program folder as their working directory; the comparison uses
    // the canonical form so that a temporary path reached through links still matches.
    QCOMPARE(QString::fromUtf8(readAll(encoder + QStringLiteral(".cwd"))).trimmed(), canonicalRuta);
    QCOMPARE(QString::fromUtf8(readAll(converter + QStringLiteral(".cwd"))).trimmed(), canonicalRuta);
    // The encoder gets the same options as the batch line, then the whole address as a single
    // argument, special characters included.
    QCOMPARE(QString::fromUtf8(readAll(encoder + QStringLiteral(".args"))),
             QStringLiteral("-o\nQR.png\n-s\n5\n-l\nH\n") + result.address + QLatin1Char('\n'));
    // The converter gets relative source and target names, which resolve inside the program
    // folder.
    QCOMPARE(QString::fromUtf8(readAll(converter + QStringLiteral(".args"))), QStringLiteral("QR.png\nQR.jpg\n"));
    QVERIFY(!QFile::exists(ruta.filePath(QStringLiteral("hecho"))));
    QVERIFY(!QFile::exists(ruta.filePath(QStringLiteral("hecho2"))));

    if (!haveZbar())
        QSKIP("zbarimg (zbar-tools) is not installed");
    QCOMPARE(decode(result.imagePath), result.address);
}

void TestQr::outsideProgramFailuresAreReported_data()
{
    // PREPARED stands for a ready QR image; an empty body means the built-in step.
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<QString>("converter");
    QTest::addColumn<QString>("expected");
    // Each row stages one failure together with the exact operator message it must produce; for
    // the failing encoder, its standard error text follows on a new line.
    QTest::newRow("encoder fails") << "echo sin memoria >&2; exit 3" << QString()
                                   << "El programa codificador QR \"codificar.sh\" terminó con el código de error 3.\nsin memoria";
    QTest::newRow("encoder hangs") << "exec sleep 20" << QString()
                                   << "El programa codificador QR \"codificar.sh\" no terminó en 0.3 segundos; se detuvo.";
    QTest::newRow("encoder leaves no image") << "exit 0" << QString()
                                             << "El programa codificador QR \"codificar.sh\" no dejó la imagen QR.png.";
    // A dash configures codificar.sh without writing it, so the named program is absent.
    QTest::newRow("encoder missing") << "-" << QString()
                                     << "No se encontró el programa codificador QR \"codificar.sh\" indicado en zolb.ini.";
    // The encoder copies the prepared image into place so that the converter is reached; in the
    // rows with an empty encoder, the built-in encoder does this instead.
    QTest::newRow("converter fails") << "cp PREPARED QR.png" << "exit 2"
                                     << "El programa de conversión \"convertir.sh\" terminó con el código de error 2.";
    QTest::newRow("converter hangs") << QString() << "exec sleep 20"
                                     << "El programa de conversión \"convertir.sh\" no terminó en 0.3 segundos; se detuvo.";
    // A converter that writes a file that is not a usable image is reported as leaving no QR.jpg.
    QTest::newRow("converter leaves junk") << QString() << "echo x > QR.jpg"
                                           << "El programa de conversión \"convertir.sh\" no dejó la imagen QR.jpg.";
}

void TestQr::outsideProgramFailuresAreReported()
{
    QFETCH(QString, encoder);
    QFETCH(QString, converter);
    QFETCH(QString, expected);
    QTemporaryDir ruta;
    QTemporaryDir fixtures;
    const QString prepared = fixtures.filePath(QStringLiteral("prepared.png"));
    QVERIFY(QrCode::writePng("https://otra.example.co/zolb/999.pdf", prepared));
    if (!encoder.isEmpty() && encoder != QStringLiteral("-"))
        writeScript(ruta.filePath(QStringLiteral("codificar.sh")), encoder.replace(QStringLiteral("PREPARED"), prepared));
    if (!converter.isEmpty())
        writeScript(ruta.filePath(QStringLiteral("convertir.sh")), converter);
    QrRun run(ruta.path(), configure(ruta.path(), encoder.isEmpty() ? QString() : QStringLiteral("codificar.sh"),
                                     converter.isEmpty() ? QString() : QStringLiteral("convertir.sh")));
    // A 300 ms limit makes the hanging rows end quickly and matches the 0.3-second wording in
    // their messages.
    run.setTimeoutMs(300);

    QElapsedTimer timer;
    timer.start();
    const QrResult result = run.run(kNumber, QrHost::Save);
    QVERIFY(timer.elapsed() < 10000); // a hanging program is stopped, not waited out
    QVERIFY(!result.ok);
    QCOMPARE(result.message, expected);
    // Whatever the failure, no QR.jpg remains to be printed.
    QVERIFY(!QFile::exists(ruta.filePath(QStringLiteral("QR.jpg"))));
}

void TestQr::operatorIsTold_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::addColumn<MessageIcon>("icon");
    QTest::addColumn<bool>("batchWritten");
    // Each row gives what the operator gets: one message with its icon, the JPEG only on success,
    // and the batch file whenever a number was given, even if the encoder then fails.
    QTest::newRow("made") << kNumber << QString() << true << "Generado" << MessageIcon::None << true;
    QTest::newRow("encoder fails") << kNumber << "exit 1" << false
                                   << "El programa codificador QR \"codificar.sh\" terminó con el código de error 1."
                                   << MessageIcon::Critical << true;
    // A blank number is refused before any file is written.
    QTest::newRow("no number") << "  " << QString() << false
                               << "No hay número de extracto para generar el código QR." << MessageIcon::Critical << false;
}

void TestQr::operatorIsTold()
{
    QFETCH(QString, number);
    QFETCH(QString, encoder);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QFETCH(MessageIcon, icon);
    QFETCH(bool, batchWritten);
    test::TestFolder folder;
    QVERIFY(folder.isValid());
    if (!encoder.isEmpty())
        writeScript(folder.file(QStringLiteral("codificar.sh")), encoder);
    // The settings go into the test folder, whose files the checks below look at.
    configure(folder.path(), encoder.isEmpty() ? QString() : QStringLiteral("codificar.sh"));

    // Unlike QrRun, makeQrCode reports through the session's prompter, which the fixture counts.
    const QrResult result = makeQrCode(folder.session, nullptr, number, QrHost::Save);
    QCOMPARE(result.ok, ok);
    // Exactly one message is shown per call, on success as well as on failure.
    QCOMPARE(folder.prompter.count(), 1);
    QCOMPARE(folder.prompter.shown().first().text, message);
    QCOMPARE(folder.prompter.shown().first().icon, icon);
    QCOMPARE(QFile::exists(folder.file(QStringLiteral("QR.jpg"))), ok);
    QCOMPARE(QFile::exists(folder.file(QStringLiteral("generaqr.bat"))), batchWritten);
}

QTEST_MAIN(TestQr)
#include "tst_qr.moc"
