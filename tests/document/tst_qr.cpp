/*
 * Tests QrRun, which builds the verification address for an extract number from zolb.ini and makes
 * its QR code, either in memory or through encoder and converter programs named there. It also
 * tests QrRun::publish, which leaves QR.png, QR.jpg and generaqr.bat in the program folder. Each
 * test makes a fresh temporary program folder, sets it up with configure(), and checks files
 * through readAll, filesIn and, for real decoding, zbarimg. Small shell scripts stand in for the
 * outside programs and log their working folder and arguments; their failures are checked against
 * the exact message the operator gets. Further tests drive ui::makeQrCode with a window and a
 * prompter, and check that loading the settings rejects unusable sites and never rewrites
 * zolb.ini.
 */
#include "base/installationsettings.h"
#include "document/documentcheck.h"
#include "document/documentsettings.h"
#include "document/qrcode.h"
#include "document/qrrun.h"
#include "support/testfolder.h"
#include "ui/qrstep.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QAbstractButton>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

using namespace zolb;
using namespace zolb::document;

namespace {

// The number appears whole in every expected address, as in the batch lines below.
const QString kNumber = QStringLiteral("150011923202400120007");
// Written to zolb.ini by configure(); Save addresses use this host, as the "save: bare host" row
// shows.
const QString kHost = QStringLiteral("verifica.transportes.example.co");
// Reprint addresses use this host, as the "reprint: www host" row shows.
const QString kHostWww = QStringLiteral("www.verifica.transportes.example.co");

// Gives empty bytes when the file can't be opened, so a missing file matches only an empty
// expectation.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// zolb.ini of a program folder with our hosts and, when given, outside QR programs.
base::InstallationSettings configure(const QString &ruta, const QString &encoder = {}, const QString &converter = {})
{
    // Defaults first so the other keys exist; the values set below then overwrite the verification
    // and qr keys.
    base::InstallationSettings::writeDefaultsIfMissing(ruta);
    {
        QSettings ini(QDir(ruta).filePath(base::InstallationSettings::kFileName), QSettings::IniFormat);
        ini.setValue(QStringLiteral("verificacion/host"), kHost);
        ini.setValue(QStringLiteral("verificacion/host_www"), kHostWww);
        // An empty encoder or converter keeps the built-in step, which the failure rows below also
        // rely on.
        ini.setValue(QStringLiteral("qr/codificador"), encoder);
        ini.setValue(QStringLiteral("qr/conversor"), converter);
    }
    return base::InstallationSettings::load(ruta);
}

// Writes a /bin/sh script with the given body and makes it executable for its owner; it returns
// the path, or an empty string when the file can't be opened.
QString writeScript(const QString &path, const QString &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n" + body.toUtf8() + "\n");
    file.close();
    file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
    return path;
}

// What a real reader finds in an image, or an empty text.
QString decode(const QString &image)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), { QStringLiteral("--raw"), QStringLiteral("-q"), image });
    // A missing zbarimg, no result within 20 seconds or a non-zero exit all give empty text, which
    // then fails any comparison with an address.
    if (!zbar.waitForFinished(20000) || zbar.exitCode() != 0)
        return {};
    QString text = QString::fromUtf8(zbar.readAllStandardOutput());
    // Only the one trailing newline zbarimg prints after the data is dropped.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// What is left in a program folder besides the given files.
QStringList filesIn(const QString &folder)
{
    // Hidden files count too, so a dot-named temporary left behind would show; names come sorted
    // so the list can be compared directly.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestQr : public QObject
{
    Q_OBJECT

private slots:
    void batchFileHoldsTheLine_data();
    void batchFileHoldsTheLine();
    void publishingReplacesEachFileWhole();
    void builtInCodeIsMadeInMemory();
    void outsideProgramsRunInAScratchFolderOfTheirOwn_data();
    void outsideProgramsRunInAScratchFolderOfTheirOwn();
    void outsideProgramFailuresAreReported_data();
    void outsideProgramFailuresAreReported();
    void aHungProgramLeavesTheWindowAliveAndCanBeCancelled();
    void operatorIsTold_data();
    void operatorIsTold();
    void settingsMustNameARealSite_data();
    void settingsMustNameARealSite();
    void settingsAreNeverRewritten();
};

void TestQr::batchFileHoldsTheLine_data()
{
    QTest::addColumn<document::QrHost>("host");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("save: bare host") << document::QrHost::Save
        << QByteArray("qrcode.exe -o QR.png -s 5 -l H "
                      "https://verifica.transportes.example.co/zolb/150011923202400120007.pdf\r\n");
    QTest::newRow("reprint: www host") << document::QrHost::Reprint
        << QByteArray("qrcode.exe -o QR.png -s 5 -l H "
                      "https://www.verifica.transportes.example.co/zolb/150011923202400120007.pdf\r\n");
}

void TestQr::batchFileHoldsTheLine()
{
    QFETCH(document::QrHost, host);
    QFETCH(QByteArray, expected);
    QTemporaryDir ruta;
    // The built-in encoder is used here, since configure() is given no programs.
    const document::QrResult result = document::QrRun(ruta.path(), configure(ruta.path())).run(kNumber, host);
    QVERIFY2(result.ok, qPrintable(result.message));
    QString error;
    // generaqr.bat only exists after publish; the run itself writes nothing, as
    // builtInCodeIsMadeInMemory checks.
    QVERIFY2(document::QrRun::publish(ruta.path(), result, &error), qPrintable(error));
    QCOMPARE(readAll(ruta.filePath(QStringLiteral("generaqr.bat"))), expected);
    // The address is the batch line without its 31-character prefix "qrcode.exe -o QR.png -s 5 -l
    // H " and its closing \r\n: 33 characters fewer in all, starting at 31.
    QCOMPARE(result.address.toUtf8(), expected.mid(31, expected.size() - 33));
}

void TestQr::publishingReplacesEachFileWhole()
{
    QTemporaryDir ruta;
    const document::QrRun run(ruta.path(), configure(ruta.path()));
    QString error;
    // The first number is two digits longer than the second, so a second file that was only
    // written over would keep a tail of the first.
    QVERIFY(document::QrRun::publish(ruta.path(), run.run(QStringLiteral("150011923202400120007"), document::QrHost::Save), &error));
    // A shorter second line shows that nothing of the first one is left behind.
    QVERIFY(document::QrRun::publish(ruta.path(), run.run(QStringLiteral("1500119232024001208"), document::QrHost::Save), &error));
    const QString second = QStringLiteral("https://verifica.transportes.example.co/zolb/1500119232024001208.pdf");
    QCOMPARE(readAll(ruta.filePath(QStringLiteral("generaqr.bat"))),
             "qrcode.exe -o QR.png -s 5 -l H " + second.toUtf8() + "\r\n");
    // Both images must hold the second address when read by a real reader, not only the batch
    // file.
    QCOMPARE(decode(ruta.filePath(QStringLiteral("QR.jpg"))), second);
    QCOMPARE(decode(ruta.filePath(QStringLiteral("QR.png"))), second);
    // No temporary name is left next to them.
    QCOMPARE(filesIn(ruta.path()), (QStringList { "QR.jpg", "QR.png", "generaqr.bat", "zolb.ini" }));
}

void TestQr::builtInCodeIsMadeInMemory()
{
    QTemporaryDir ruta;
    // The built-in step, with no programs named in zolb.ini.
    const document::QrResult result = document::QrRun(ruta.path(), configure(ruta.path())).run(kNumber, document::QrHost::Save);
    QVERIFY2(result.ok, qPrintable(result.message));
    // The run writes nothing: two programs on one folder never see each other's code.
    QCOMPARE(filesIn(ruta.path()), QStringList { "zolb.ini" });

    // Module size 5 and a quiet zone of 4 modules around a symbol of 17 + 4 * version modules.
    const QImage &code = result.image;
    QCOMPARE(code.width(), code.height());
    QCOMPARE(code.width() % 5, 0);
    // Eight modules of the width are the quiet zone, four on each side; a width of 185 gives 37 −
    // 8 = 29 modules, which is version 3.
    const int modules = code.width() / 5 - 8;
    QCOMPARE((modules - 17) % 4, 0);
    // With 5 pixels a module, the quiet zone is pixels 0 to 19, and pixel 20 is the first dark
    // module of the finder pattern.
    QCOMPARE(qGray(code.pixel(19, 19)), 255); // quiet zone
    QCOMPARE(qGray(code.pixel(20, 20)), 0);   // top-left finder pattern
    // The code must decode to exactly one text, the address.
    QCOMPARE(document::decodeQrCodes(code), QStringList { result.address });
}

void TestQr::outsideProgramsRunInAScratchFolderOfTheirOwn_data()
{
    QTest::addColumn<QString>("number");
    QTest::newRow("plain number") << kNumber;
    // Blanks, both kinds of quote and shell signs in the number check that arguments reach the
    // programs whole, with no shell reading them.
    QTest::newRow("blanks, quotes and shell signs") << QStringLiteral("A B\"C'D $(touch hecho) `touch hecho2`;|&*");
}

void TestQr::outsideProgramsRunInAScratchFolderOfTheirOwn()
{
    QFETCH(QString, number);
    // Fails rather than skips, so a machine without qrencode can't pass this test unnoticed.
    if (QStandardPaths::findExecutable(QStringLiteral("qrencode")).isEmpty())
        QFAIL("qrencode is not installed");
    QTemporaryDir ruta;
    QTemporaryDir elsewhere;
    // An old image in the program folder must not be taken for this run's.
    QVERIFY(document::QrCode::writePng("https://otra.example.co/zolb/999.pdf", ruta.filePath(QStringLiteral("QR.png"))));
    // Each script records its working folder in <script>.cwd and its arguments, one per line, in
    // <script>.args, next to the script since $0 is its path.
    const QString log = QStringLiteral("pwd > \"$0.cwd\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
    // The encoder is found in the program folder by its bare name, the converter by an absolute path.
    const QString encoder = writeScript(ruta.filePath(QStringLiteral("codificar.sh")), log + QStringLiteral("exec qrencode \"$@\""));
    const QString converter = writeScript(elsewhere.filePath(QStringLiteral("convertir.sh")), log + QStringLiteral("cp \"$1\" \"$2\""));

    const document::QrResult result = document::QrRun(ruta.path(), configure(ruta.path(), QStringLiteral("codificar.sh"), converter))
                                .run(number, document::QrHost::Reprint);
    QVERIFY2(result.ok, qPrintable(result.message));
    // A Reprint run uses the www host, and the number goes into the address unchanged.
    QCOMPARE(result.address, QStringLiteral("https://") + kHostWww + QStringLiteral("/zolb/") + number + QStringLiteral(".pdf"));

    const QString encoderFolder = QString::fromUtf8(readAll(encoder + QStringLiteral(".cwd"))).trimmed();
    // The encoder did not run in the program folder, compared by canonical path.
    QVERIFY(encoderFolder != QDir(ruta.path()).canonicalPath());
    // The converter ran in the same scratch folder as the encoder.
    QCOMPARE(QString::fromUtf8(readAll(converter + QStringLiteral(".cwd"))).trimmed(), encoderFolder);
    QVERIFY2(!QFileInfo::exists(encoderFolder), "the scratch folder is removed after the run");
    // The encoder gets the same options as the batch line and the address as one argument, blanks
    // and all.
    QCOMPARE(QString::fromUtf8(readAll(encoder + QStringLiteral(".args"))),
             QStringLiteral("-o\nQR.png\n-s\n5\n-l\nH\n") + result.address + QLatin1Char('\n'));
    // The converter is given the image names relative to the scratch folder, PNG first, JPEG
    // second.
    QCOMPARE(QString::fromUtf8(readAll(converter + QStringLiteral(".args"))), QStringLiteral("QR.png\nQR.jpg\n"));
    // The program folder gets neither file that the number's $( ) and backticks would create.
    QVERIFY(!QFile::exists(ruta.filePath(QStringLiteral("hecho"))));
    QVERIFY(!QFile::exists(ruta.filePath(QStringLiteral("hecho2"))));
    // The image returned holds this run's address, not the old QR.png placed in the program
    // folder.
    QCOMPARE(document::decodeQrCodes(result.image), QStringList { result.address });
}

void TestQr::outsideProgramFailuresAreReported_data()
{
    // OTHER stands for a code of another address, BLANK for a white picture; an empty body means the built-in step.
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<QString>("converter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("encoder fails") << "echo sin memoria >&2; exit 3" << QString()
                                   << "El programa codificador QR \"codificar.sh\" terminó con el código de error 3.\nsin memoria";
    QTest::newRow("encoder hangs") << "exec sleep 20" << QString()
                                   << "El programa codificador QR \"codificar.sh\" no terminó en 0.3 segundos y se "
                                      "detuvo. Revise el programa o déjelo vacío en zolb.ini para usar el del programa. "
                                      "No se guardó nada.";
    QTest::newRow("encoder leaves no image") << "exit 0" << QString()
                                             << "El programa codificador QR \"codificar.sh\" no dejó la imagen QR.png.";
    // A dash names the encoder in zolb.ini without writing the script, so the program is not
    // found.
    QTest::newRow("encoder missing") << "-" << QString()
                                     << "No se encontró el programa codificador QR \"codificar.sh\" indicado en zolb.ini. "
                                        "Corrija la sección [qr] de zolb.ini o déjela vacía para usar el del programa.";
    QTest::newRow("encoder codes another address") << "cp OTHER QR.png" << QString()
        << "El código QR que hicieron los programas de zolb.ini lleva \"https://otra.example.co/zolb/999.pdf\" y no la "
           "dirección del extracto \"https://verifica.transportes.example.co/zolb/150011923202400120007.pdf\". Revise "
           "los programas de la sección [qr] de zolb.ini. No se guardó nada.";
    QTest::newRow("encoder leaves a blank picture") << "cp BLANK QR.png" << QString()
        << "El código QR que hicieron los programas de zolb.ini no se puede leer. Revise los programas de la sección "
           "[qr] de zolb.ini o déjelos vacíos para usar los del programa. No se guardó nada.";
    // The converter's failure is reported even though the encoder coded another address, so the
    // converter runs before the code is read back.
    QTest::newRow("converter fails") << "cp OTHER QR.png" << "exit 2"
                                     << "El programa de conversión \"convertir.sh\" terminó con el código de error 2.";
    // With the built-in encoder and an outside converter, a QR.jpg that isn't an image counts as
    // not left.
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
    const QString other = fixtures.filePath(QStringLiteral("other.png"));
    QVERIFY(document::QrCode::writePng("https://otra.example.co/zolb/999.pdf", other));
    const QString blank = fixtures.filePath(QStringLiteral("blank.png"));
    QImage white(200, 200, QImage::Format_Grayscale8);
    white.fill(255);
    QVERIFY(white.save(blank));
    // Empty and dash bodies write no script; OTHER and BLANK become the fixture paths.
    if (!encoder.isEmpty() && encoder != QStringLiteral("-"))
        writeScript(ruta.filePath(QStringLiteral("codificar.sh")),
                    encoder.replace(QStringLiteral("OTHER"), other).replace(QStringLiteral("BLANK"), blank));
    if (!converter.isEmpty())
        writeScript(ruta.filePath(QStringLiteral("convertir.sh")), converter);
    // A program is named in zolb.ini only when its row gives a body; the dash row names an encoder
    // that doesn't exist.
    document::QrRun run(ruta.path(), configure(ruta.path(), encoder.isEmpty() ? QString() : QStringLiteral("codificar.sh"),
                                     converter.isEmpty() ? QString() : QStringLiteral("convertir.sh")));
    // 300 ms matches the "0.3 segundos" in the hanging row's message.
    run.setTimeoutMs(300);

    QElapsedTimer timer;
    timer.start();
    const document::QrResult result = run.run(kNumber, document::QrHost::Save);
    // Even the sleep 20 row must come back well under 10 seconds.
    QVERIFY(timer.elapsed() < 10000); // a hanging program is stopped, not waited out
    QVERIFY(!result.ok);
    QCOMPARE(result.message, expected);
    // A failed run gives no image along with its message.
    QVERIFY(result.image.isNull());
}

void TestQr::aHungProgramLeavesTheWindowAliveAndCanBeCancelled()
{
    test::TestFolder folder;
    QVERIFY(folder.isValid());
    writeScript(folder.file(QStringLiteral("codificar.sh")), QStringLiteral("exec sleep 30"));
    // Only the encoder key is set; the temporary QSettings writes the file when it is destroyed at
    // the end of the statement.
    QSettings(folder.file(base::InstallationSettings::kFileName), QSettings::IniFormat)
        .setValue(QStringLiteral("qr/codificador"), QStringLiteral("codificar.sh"));
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // While the program runs, events still arrive: the busy indicator shows and its button answers.
    bool busyShown = false;
    // Fires 300 ms into the run, which needs makeQrCode to keep the event loop running; it finds
    // the progress dialog named esperaQR, notes whether it is visible and clicks its first button.
    QTimer::singleShot(300, &window, [&] {
        auto *busy = window.findChild<QProgressDialog *>(QStringLiteral("esperaQR"));
        busyShown = busy && busy->isVisible();
        if (busy) {
            if (auto *cancel = busy->findChild<QAbstractButton *>())
                QTest::mouseClick(cancel, Qt::LeftButton);
        }
    });
    QElapsedTimer timer;
    timer.start();
    const document::QrResult result =
        ui::makeQrCode(folder.session, &window, base::InstallationSettings::load(folder.path()), kNumber, document::QrHost::Save);
    // Cancelling stops the 30-second program, so the call returns well within 10 seconds.
    QVERIFY(timer.elapsed() < 10000);
    QVERIFY(busyShown);
    QVERIFY(!result.ok);
    // The operator's message names the program and says nothing was saved.
    QCOMPARE(folder.prompter.lastText(),
             QStringLiteral("Se canceló el programa codificador QR \"codificar.sh\". No se guardó nada."));
}

void TestQr::operatorIsTold_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::addColumn<ui::MessageIcon>("icon");
    // A successful run shows "Generado" with no icon.
    QTest::newRow("made") << kNumber << QString() << true << "Generado" << ui::MessageIcon::None;
    QTest::newRow("encoder fails") << kNumber << "exit 1" << false
                                   << "El programa codificador QR \"codificar.sh\" terminó con el código de error 1."
                                   << ui::MessageIcon::Critical;
    // A number of blanks only counts as no number.
    QTest::newRow("no number") << "  " << QString() << false
                               << "No hay número de extracto para generar el código QR." << ui::MessageIcon::Critical;
}

void TestQr::operatorIsTold()
{
    QFETCH(QString, number);
    QFETCH(QString, encoder);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QFETCH(ui::MessageIcon, icon);
    test::TestFolder folder;
    QVERIFY(folder.isValid());
    if (!encoder.isEmpty())
        writeScript(folder.file(QStringLiteral("codificar.sh")), encoder);
    const base::InstallationSettings settings =
        configure(folder.path(), encoder.isEmpty() ? QString() : QStringLiteral("codificar.sh"));

    // No parent window; the prompter records what the operator would see.
    const document::QrResult result = ui::makeQrCode(folder.session, nullptr, settings, number, document::QrHost::Save);
    QCOMPARE(result.ok, ok);
    // Exactly one message per run, success included.
    QCOMPARE(folder.prompter.count(), 1);
    QCOMPARE(folder.prompter.shown().first().text, message);
    QCOMPARE(folder.prompter.shown().first().icon, icon);
}

void TestQr::settingsMustNameARealSite_data()
{
    // What zolb.ini holds: NONE for no file at all.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<document::QrHost>("host");
    QTest::addColumn<QString>("expected"); // the start of the message, or empty when the settings serve
    // A complete file with a real host for Save; it is the only row where the settings serve.
    QTest::newRow("a real site") << QByteArray("[verificacion]\nhost=verifica.miempresa.co\nhost_www=www.verifica.miempresa.co\n"
                                               "[contactos_expedicion]\ndireccion=Calle 26 # 68C-61, Bogotá\n"
                                               "telefono=Tel. 601 2345678\ncorreo1=contacto@miempresa.co\ncorreo2=\n"
                                               "whatsapp=310 2345678\n")
                                 << document::QrHost::Save << QString();
    // NONE is a marker for writing no file at all.
    QTest::newRow("no file") << QByteArray("NONE") << document::QrHost::Save << "No se encontró el archivo de configuración";
    QTest::newRow("emptied file") << QByteArray() << document::QrHost::Save << "Falta el sitio de verificación en";
    // A section header with no closing bracket.
    QTest::newRow("damaged file") << QByteArray("[verificacion\nhost=verifica.miempresa.co\n") << document::QrHost::Save
                                  << "El archivo de configuración";
    QTest::newRow("example site left") << QByteArray("[verificacion]\nhost=verificacion.example.com\n") << document::QrHost::Save
                                       << "El sitio de verificación de";
    // The host alone doesn't serve a Reprint, which needs host_www.
    QTest::newRow("reprint without www site") << QByteArray("[verificacion]\nhost=verifica.miempresa.co\n")
                                              << document::QrHost::Reprint << "Falta el sitio de verificación en";
    // A host holding a path is refused and quoted back in the message.
    QTest::newRow("a path, not a site") << QByteArray("[verificacion]\nhost=verifica.co/../../x\n") << document::QrHost::Save
                                        << "El sitio de verificación \"verifica.co/../../x\"";
}

void TestQr::settingsMustNameARealSite()
{
    QFETCH(QByteArray, ini);
    QFETCH(document::QrHost, host);
    QFETCH(QString, expected);
    QTemporaryDir ruta;
    const QString path = ruta.filePath(base::InstallationSettings::kFileName);
    // With NONE no file is made; an empty array writes an empty file.
    if (ini != "NONE") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    const document::DocumentSettings settings = document::loadDocumentSettings(ruta.path(), host);
    if (expected.isEmpty()) {
        // The result converts to true only when usable, and problem says why it isn't.
        QVERIFY2(settings, qPrintable(settings.problem));
        QCOMPARE(settings.settings->verificationHost, QStringLiteral("verifica.miempresa.co"));
        return;
    }
    QVERIFY(!settings);
    QVERIFY2(settings.problem.startsWith(expected), qPrintable(settings.problem));
    // The operator is told which file and which key to set.
    QVERIFY(settings.problem.contains(QDir::toNativeSeparators(path)));
    // The key named matches the host kind: host for Save, host_www for Reprint.
    QVERIFY(settings.problem.contains(host == document::QrHost::Save ? QStringLiteral("la clave host ") : QStringLiteral("la clave host_www ")));
    // Looking never writes: a missing file stays missing, a damaged one as it was.
    QCOMPARE(QFileInfo::exists(path), ini != "NONE");
    // A damaged or example file keeps its exact bytes after loading.
    if (ini != "NONE")
        QCOMPARE(readAll(path), ini);
}

void TestQr::settingsAreNeverRewritten()
{
    QTemporaryDir ruta;
    const QString path = ruta.filePath(base::InstallationSettings::kFileName);
    // A fresh folder gets the default file, which holds the example host.
    QVERIFY(base::InstallationSettings::writeDefaultsIfMissing(ruta.path()));
    QCOMPARE(base::InstallationSettings::load(ruta.path()).verificationHost, base::InstallationSettings::kExampleHost);
    QFile file(path);
    // The file is emptied, not removed.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    // It still succeeds, yet only a missing file gets defaults; load reads the empty file without
    // writing it.
    QVERIFY(base::InstallationSettings::writeDefaultsIfMissing(ruta.path()));
    base::InstallationSettings::load(ruta.path());
    // The file is still empty after both calls.
    QCOMPARE(QFileInfo(path).size(), 0);
}

QTEST_MAIN(TestQr)
#include "tst_qr.moc"
