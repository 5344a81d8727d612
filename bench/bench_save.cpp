#include "base/defaultpictures.h"
#include "base/installationsettings.h"
#include "bench/harness.h"
#include "bench/serverbench.h"
#include "bench/synthetic.h"
#include "document/documentcheck.h"
#include "document/documentwarmup.h"
#include "document/extractdocument.h"
#include "document/pdfsigner.h"
#include "document/scratchpdf.h"
#include "document/verification.h"
#include "screens/issue/driversgrid.h"
#include "screens/issue/expedicion.h"
#include "screens/issue/saveblock.h"
#include "shell/mainwindow.h"
#include "shell/screencatalog.h"
#include "store/database.h"
#include "store/extractrecord.h"
#include "store/serverdatabase.h"
#include "support/testfolder.h"
#include "ui/maskeddateedit.h"
#include "ui/prompter.h"
#include "ui/session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QProcess>
#include <QSettings>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace zolb::bench {

namespace {

const QString kHost = QStringLiteral("verifica.transportes-prueba.co");

// The check as the save runs it, on the last document a save made; the number is its file name's.
void benchCheckDocument(const QString &document)
{
    const QString number = QFileInfo(document).completeBaseName();
    static const document::DocumentCheck checker;
    const document::DocumentCheckResult check = checker.check(document, number, document::verificationAddress(kHost, number));
    expect(bool(check), QStringLiteral("the document check of %1: %2").arg(document, check.detail));
}

// Sends the focus away from a box, as Tab does, and lets the lookup it starts run.
void leave(QWidget *box)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(box, &out);
    QCoreApplication::processEvents();
}

// What the operator types: the route, a party by NIT, a vehicle by plate, two drivers by cédula,
// each looked up as the screen does it. `reference` picks the synthetic party, vehicle and drivers.
void fillAsOperator(screens::Expedicion &screen, int reference)
{
    screens::ExpedicionControls &c = screen.controls();
    c.route->setPlainText(QStringLiteral("BOGOTA - TUNJA - DUITAMA"));
    c.partyNit->setText(syntheticId(reference));
    leave(c.partyNit);
    c.plate->setText(syntheticPlate(reference));
    leave(c.plate);
    for (int driver : { reference, reference + 1 }) {
        c.driverId->setText(syntheticId(driver));
        leave(c.driverId);
        c.addDriverButton->click();
    }
    expect(c.partyName->text() == syntheticName(reference) && c.model->text() == QLatin1String("2020")
               && screen.grid()->driverCount() == 2,
           QStringLiteral("the screen filled from the synthetic party, vehicle and drivers %1").arg(reference));
}

// The same screen filled without lookups, for the folders that hold no reference data.
void fillDirectly(screens::Expedicion &screen, int)
{
    screens::ExpedicionControls &c = screen.controls();
    c.route->setPlainText(QStringLiteral("BOGOTA - TUNJA - DUITAMA"));
    c.partyNit->setText(QStringLiteral("900555"));
    c.partyName->setText(QStringLiteral("COLEGIO ANDINO"));
    c.partyContract->setText(QStringLiteral("0012"));
    c.plate->setText(QStringLiteral("ABC 123"));
    c.model->setText(QStringLiteral("2020"));
    c.make->setText(QStringLiteral("CHEVROLET"));
    c.internalNumber->setText(QStringLiteral("77"));
    c.operationCard->setText(QStringLiteral("TO-77"));
    c.vehicleClass->setText(QStringLiteral("BUSETA"));
    c.licenceExpiry->setMaskedText(QStringLiteral("31/12/2030"));
    c.driversGrid->addDriver({ QStringLiteral("111"), QStringLiteral("LUIS PEREZ"), QStringLiteral("LIC111"), QStringLiteral("31/12/2030") });
    c.driversGrid->addDriver({ QStringLiteral("222"), QStringLiteral("EVA ROJAS"), QStringLiteral("LIC222"), QStringLiteral("31/12/2030") });
}

// A program folder ready to save: default pictures, zolb.ini naming the verification site and the contacts.
void prepareFolder(const QString &ruta)
{
    base::writeDefaultPictures(ruta);
    test::writeInstalledSettings(ruta);
    QSettings(QDir(ruta).filePath(base::InstallationSettings::kFileName), QSettings::IniFormat)
        .setValue(QStringLiteral("verificacion/host"), kHost);
}

struct SaveFigures {
    Timing save;       // GRABAR pressed until the reset screen is painted and the save's own threads are done
    Timing page;       // of which drawing the page into its PDF
    std::vector<double> saves; // each save's figure, in order
    QString lastDocument;
};

// Complete saves on the issue screen of session: each run fills the screen (not timed), presses
// GRABAR and ends once the screen, reset for the next extract, has been painted and the work the save
// left running on threads of its own is done. The save's two message boxes ("Generado", "REGISTRO
// GUARDADO") are shown for real and answered as soon as they are painted, so the figure holds them.
// Every save is checked afterwards: its row holds the number the screen showed, its PDF is whole and
// its QR code leads to its address, and the screen shows the next consecutive, empty.
SaveFigures timeSavesOn(screens::Expedicion &screen, ui::Session &session, int runs, bool checked,
                        const std::function<void(screens::Expedicion &, int)> &fill)
{
    auto *boxes = dynamic_cast<ShownPrompter *>(session.prompter);
    expect(boxes, QStringLiteral("a save is measured with its message boxes shown"));
    SaveFigures figures;
    auto *save = screen.findChild<screens::SaveBlock *>();
    expect(save, QStringLiteral("the issue screen's save"));
    save->issuer().setDocumentChecked(checked);
    const screens::ExpedicionControls &c = screen.controls();
    std::vector<double> saves, pages;
    PaintWatch painted(&screen);
    for (int run = 0; run < runs; ++run) {
        fill(screen, 1000 + run * 37);
        QCoreApplication::processEvents();
        const QString shown = c.extractNumber->text().trimmed();
        const int consecutive = c.consecutive->text().toInt();
        QElapsedTimer timer;
        painted.restart();
        timer.start();
        const int shownBefore = boxes->texts.size();
        c.saveButton->click();
        painted.settle(); // the focus move and the repaint the reset queued
        save->issuer().waitForBackgroundWork();
        saves.push_back(timer.nsecsElapsed() / 1e6);
        pages.push_back(save->issuer().lastPageMs());
        expect(boxes->texts.mid(shownBefore) == QStringList { QStringLiteral("Generado"), QStringLiteral("REGISTRO GUARDADO") },
               QStringLiteral("save %1 showed %2").arg(run).arg(boxes->texts.mid(shownBefore).join(QStringLiteral(", "))));

        expect(store::readExtract(session.database, shown).has_value(),
               QStringLiteral("save %1 stored the extract %2 that the screen showed").arg(run).arg(shown));
        const QString document = document::ExtractDocument::documentPath(session.ruta, shown);
        benchCheckDocument(document);
        expect(c.consecutive->text().toInt() == consecutive + 1 && c.route->toPlainText().isEmpty()
                   && screen.grid()->driverCount() == 0 && c.partyNit->text().isEmpty() && !screen.isModifying(),
               QStringLiteral("save %1 left the screen fresh, on the next consecutive").arg(run));
        figures.lastDocument = document;
    }
    figures.save = spreadOf(saves);
    figures.page = spreadOf(pages);
    figures.saves = saves;
    return figures;
}

SaveFigures timeSaves(ui::Session &session, int runs, bool checked,
                      const std::function<void(screens::Expedicion &, int)> &fill)
{
    screens::Expedicion screen(session);
    screen.resize(1280, 800);
    screen.show();
    QCoreApplication::processEvents();
    return timeSavesOn(screen, session, runs, checked, fill);
}

// A small program folder of its own (the variants below), configured before its store opens.
SaveFigures timeSavesInNewFolder(const std::function<void(const QString &ruta)> &configure, bool checked = true)
{
    QTemporaryDir dir;
    prepareFolder(dir.path());
    configure(dir.path());
    const QString connection = QStringLiteral("bench-save-%1").arg(quintptr(&dir));
    store::openConfiguredDatabase(dir.path(), connection);
    ShownPrompter prompter(true);
    ui::Session session;
    session.ruta = dir.path();
    session.database = store::Database(connection);
    session.prompter = &prompter;
    QSqlQuery(session.database.connection())
        .exec(QStringLiteral("INSERT INTO empresa VALUES ('900123','TRANSPORTES DE PRUEBA',208,'0034','2014')"));
    SaveFigures figures = timeSaves(session, 20, checked, fillDirectly);
    store::closeDatabase(connection);
    return figures;
}

// A small program folder ready to issue: pictures, settings, and its store made with the company's row.
void prepareIssuingFolder(const QString &ruta)
{
    prepareFolder(ruta);
    const QString connection = QStringLiteral("bench-first-save");
    expect(store::openConfiguredDatabase(ruta, connection).usable(), QStringLiteral("the store of %1 opened").arg(ruta));
    QSqlQuery(QSqlDatabase::database(connection))
        .exec(QStringLiteral("INSERT INTO empresa VALUES ('900123','TRANSPORTES DE PRUEBA',208,'0034','2014')"));
    store::closeDatabase(connection);
}

// Child mode: a process started for it opens the store of a prepared folder and shows the main window as
// the program does, which readies what a save loads once it is idle; the operator then opens the issue
// screen from the toolbar, fills it in (seconds, which the warm-up is given: it is waited for) and saves.
// Prints the warm-up's time from the window shown, then every save's figure, the first first.
int savesOfAFreshProcess(const QStringList &arguments)
{
    const QString ruta = arguments.value(0);
    const int runs = arguments.value(1).toInt();
    expect(runs > 1, QStringLiteral("the saves of a fresh process: a folder and the number of saves"));
    const QString connection = QStringLiteral("bench-fresh");
    expect(store::openConfiguredDatabase(ruta, connection).usable(), QStringLiteral("the store of %1 opened").arg(ruta));
    ShownPrompter prompter(true);
    ui::Session session;
    session.ruta = ruta;
    session.database = store::Database(connection);
    session.prompter = &prompter;
    shell::MainWindow window(session);
    session.screens = &window;
    shell::registerScreens(window);
    window.setDatabaseAvailable(true);
    QElapsedTimer warming;
    warming.start();
    window.show();
    window.warmUpForSavesWhenIdle();
    while (!(window.saveWarmUp() && window.saveWarmUp()->isFinished()) && warming.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    expect(window.saveWarmUp() && window.saveWarmUp()->isFinished(), QStringLiteral("the warm-up for saves ended"));
    const double warmUpMs = warming.nsecsElapsed() / 1e6;
    auto *screen = qobject_cast<screens::Expedicion *>(window.showScreen(ui::ScreenId::Expedicion));
    expect(screen, QStringLiteral("the issue screen opened from the main window"));
    QCoreApplication::processEvents();
    const SaveFigures figures = timeSavesOn(*screen, session, runs, true, fillDirectly);
    std::printf("%.3f ", warmUpMs);
    for (double ms : figures.saves)
        std::printf("%.3f ", ms);
    std::printf("\n");
    return 0;
}

ChildMode freshProcessMode("--grabados-de-un-proceso-nuevo", savesOfAFreshProcess);

// The first save of a freshly started process against the saves after it in the same processes: what
// the operator waits for the first extract of the day. Each process saves into a small folder of its own.
Register firstSaveSection("firstsave", [] {
    const int processes = intOption(QStringLiteral("procesos"), 7);
    constexpr int kLaterSaves = 10;
    QTemporaryDir folders;
    std::vector<double> warmUps, firsts, later;
    for (int p = 0; p < processes; ++p) {
        const QString ruta = folders.filePath(QStringLiteral("oficina%1").arg(p));
        expect(QDir().mkpath(ruta), QStringLiteral("the folder %1").arg(ruta));
        prepareIssuingFolder(ruta);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    { QStringLiteral("--grabados-de-un-proceso-nuevo"), ruta, QString::number(kLaterSaves + 1) });
        expect(child.waitForFinished(300000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
               QStringLiteral("the fresh process %1 saved its extracts").arg(p));
        const QStringList figures = QString::fromLatin1(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        expect(figures.size() == kLaterSaves + 2,
               QStringLiteral("the fresh process %1 gave its figures: %2").arg(p).arg(figures.join(QLatin1Char(' '))));
        warmUps.push_back(figures.at(0).toDouble());
        firsts.push_back(figures.at(1).toDouble());
        for (const QString &figure : figures.mid(2))
            later.push_back(figure.toDouble());
    }
    const Timing first = spreadOf(firsts), usual = spreadOf(later);
    note(QStringLiteral("warm-up for saves, from the main window shown to its end"), spreadOf(warmUps), QStringLiteral("ms"));
    note(QStringLiteral("first save of a fresh process (%1 processes)").arg(processes), first, QStringLiteral("ms"));
    note(QStringLiteral("  the later saves of the same processes (%1 each)").arg(kLaterSaves), usual, QStringLiteral("ms"));
    report(QStringLiteral("  first save / later saves (medians)"), first.median / usual.median, QStringLiteral("x"), 1.5);
});

Register saveSection("save", [] {
    // A copy of the synthetic store (1,000,000 extracts), so the saves write to a store of that size
    // without changing the one the other sections measure.
    const SyntheticDatabase &synthetic = syntheticDatabase();
    QTemporaryDir large;
    prepareFolder(large.path());
    const QString copy = store::databasePath(large.path());
    expect(QFile::copy(store::databasePath(synthetic.ruta), copy), QStringLiteral("the synthetic store copied"));
    document::syncToDisk(copy); // its pages on the disk before the saves' own writes are timed
    const QString connection = QStringLiteral("bench-save-large");
    expect(store::openConfiguredDatabase(large.path(), connection).status == store::OpenStatus::Opened,
           QStringLiteral("the copy of the synthetic store opened"));
    SaveFigures complete, unchecked;
    {
        ShownPrompter prompter(true);
        ui::Session session;
        session.ruta = large.path();
        session.database = store::Database(connection);
        session.prompter = &prompter;
        complete = timeSaves(session, 30, true, fillAsOperator);
        unchecked = timeSaves(session, 30, false, fillAsOperator);
    }
    store::closeDatabase(connection);
    QString document = QDir::temp().filePath(QFileInfo(complete.lastDocument).fileName());
    QFile::remove(document);
    expect(QFile::copy(complete.lastDocument, document), QStringLiteral("the last document kept"));

    report(QStringLiteral("complete save on 1,000,000 extracts (GRABAR to reset screen painted, both boxes shown)"), complete.save,
           QStringLiteral("ms"), 15);
    report(QStringLiteral("  of which the page drawn into its PDF"), complete.page, QStringLiteral("ms"), 8);
    note(QStringLiteral("  the save without the page (medians)"), complete.save.median - complete.page.median, QStringLiteral("ms"));
    report(QStringLiteral("complete save, document not checked"), unchecked.save, QStringLiteral("ms"), 15);
    note(QStringLiteral("  difference (the check inside the save)"), complete.save.median - unchecked.save.median,
         QStringLiteral("ms"));
    QTemporaryDir certificates;
    const QString password = QStringLiteral("clave-bench");
    const QString p12 = makeCertificate(certificates.path(), password);
    if (p12.isEmpty()) {
        std::printf("  (signed save not measured: the openssl tool is missing)\n");
    } else {
        qputenv("ZOLB_CLAVE_CERTIFICADO", password.toUtf8());
        const Timing signedSave = timeSavesInNewFolder([&p12](const QString &ruta) {
            QSettings(QDir(ruta).filePath(QStringLiteral("zolb.ini")), QSettings::IniFormat)
                .setValue(QStringLiteral("firma/certificado"), p12);
        }).save;
        qunsetenv("ZOLB_CLAVE_CERTIFICADO");
        const Timing unsignedSave = timeSavesInNewFolder([](const QString &) {}).save;
        report(QStringLiteral("complete save, signed with RSA 2048 (PAdES)"), signedSave, QStringLiteral("ms"), 50);
        report(QStringLiteral("complete save, unsigned (same run)"), unsignedSave, QStringLiteral("ms"), 50);
        report(QStringLiteral("  signing's share of the save"), signedSave.median - unsignedSave.median, QStringLiteral("ms"), 5);
        // The same work alone, free of the rest of the save's noise: one extract's PDF signed in memory.
        QString problem;
        const std::unique_ptr<document::PdfSigner> signer = document::PdfSigner::load(p12, password, &problem);
        QFile made(document);
        expect(signer && made.open(QIODevice::ReadOnly), QStringLiteral("the certificate and the last document opened"));
        {
            const QByteArray pdf = made.readAll();
            report(QStringLiteral("  signing one extract's PDF alone (PoDoFo + OpenSSL)"),
                   timeMs(30, [&] { signer->sign(pdf, &problem); }), QStringLiteral("ms"), 5);
        }
    }
    report(QStringLiteral("document check alone (PDF opened, number, QR decoded)"),
           timeMs(30, [&] { benchCheckDocument(document); }), QStringLiteral("ms"), 5);
    QFile::remove(document);

    bool server = false;
    const Timing onServer = timeSavesInNewFolder([&server](const QString &ruta) { server = useNewServerDatabase(ruta); }).save;
    if (server)
        report(QStringLiteral("complete save, built-in QR encoder, PostgreSQL"), onServer, QStringLiteral("ms"), 50);

    const QString qrencode = QStandardPaths::findExecutable(QStringLiteral("qrencode"));
    QString converter = QStandardPaths::findExecutable(QStringLiteral("convert-im6.q16"));
    if (converter.isEmpty())
        converter = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (qrencode.isEmpty() || converter.isEmpty()) {
        std::printf("  (outside encoder not compared: qrencode or ImageMagick's convert is missing)\n");
        return;
    }
    const Timing outside = timeSavesInNewFolder([&](const QString &ruta) {
        QSettings ini(QDir(ruta).filePath(QStringLiteral("zolb.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("qr/codificador"), qrencode);
        ini.setValue(QStringLiteral("qr/conversor"), converter);
    }).save;
    std::printf("%-60s %10.3f ms (for comparison: qrencode and %s as separate processes)\n",
                "complete save, outside encoder and converter", outside.median, qPrintable(QFileInfo(converter).fileName()));
});

} // namespace
} // namespace zolb::bench
