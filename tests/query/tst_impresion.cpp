/*
 * Exercises the extract viewer (Impresion) end to end, including its hand-off to the issue screen.
 * ViewerDesk extends IssueDesk with default pictures, one fake printer, the query and viewer
 * screens, master records, and one stored extract whose driver sits in the second group, with the
 * counter at 0001. The tests open that extract in the viewer and answer the logo and copies
 * dialogs through nested whenDialogShows handlers, registered before the click that raises them.
 * They then check the prompts, the printed documents, the clipboard, every stored column, the
 * counter in cextracto, and the act history. Refusal cases check that a reprint that cannot fit,
 * or is cancelled, prints and records nothing.
 */
#include "../issue/issuedesk.h"
#include "support/fakeprinters.h"

#include "base/defaultpictures.h"
#include "delivery/printers.h"
#include "issue/extractstore.h"
#include "screens/query/consulta.h"
#include "screens/query/impresion.h"
#include "store/actlog.h"
#include "store/extractrecord.h"
#include "support/sampleextract.h"
#include "support/viewerdriving.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSysInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

using namespace zolb;
using namespace zolb::test;

namespace {

// The whole program on one folder: a stored extract found in the query screen and opened in the viewer.
struct ViewerDesk : IssueDesk {
    // One installed printer, OFICINA, which is also the default; every document count below is
    // taken on it.
    FakePrinters fakes { { QStringLiteral("OFICINA") }, QStringLiteral("OFICINA") };
    // The desk owns the Printers object, and the session only gets its raw pointer, so it stays
    // valid for as long as the desk lives.
    std::unique_ptr<delivery::Printers> printers;
    QString number;

    ViewerDesk()
    {
        // The pictures are written into the folder before any screen opens; the reprint test
        // counts logo.jpg images on the printed pages.
        base::writeDefaultPictures(folder.path());
        printers = std::make_unique<delivery::Printers>(folder.session.ruta, fakes.installed());
        folder.session.printers = printers.get();
        // Factories the window uses to build the query and viewer screens from the session.
        window.registerScreen(ui::ScreenId::Consulta, [](ui::Session &s) { return new screens::Consulta(s); });
        window.registerScreen(ui::ScreenId::Impresion, [](ui::Session &s) { return new screens::Impresion(s); });
        // Master records matching the stored extract: the contratante's NIT, the vehicle with
        // internal number "77", and driver "222". Their dates lie 200 and 300 days after today.
        addContratante(QStringLiteral("900555"), QStringLiteral("COLEGIO ANDINO"));
        addVehiculo(QStringLiteral("ABC 123"), QStringLiteral("77"), dmyFromToday(200));
        addConductor(QStringLiteral("222"), QStringLiteral("EVA ROJAS"), dmyFromToday(300));

        store::ExtractRecord r = test::sampleExtract();
        // A fixed prefix, the current year, then "00120001". The last four digits equal the
        // counter set below, so the next new number ends in "0002".
        number = QStringLiteral("208003414") + QString::number(QDate::currentDate().year()) + QStringLiteral("00120001");
        r.nzolb = number;
        // Ten days back, so a save that stamps today is seen as a change.
        r.fecha_elab = QDate::currentDate().addDays(-10);
        r.nit_ct = QStringLiteral("900555");
        r.contratante = QStringLiteral("COLEGIO ANDINO");
        r.num_int = QStringLiteral("77");
        r.num_top = QStringLiteral("TO-77");
        r.nom_resp = QStringLiteral("ANA PEREZ");
        r.destino_ct = QStringLiteral("BOGOTA - TUNJA");
        // One driver, in the second group: the viewer packs it upwards.
        r.conductores = {};
        r.conductores[1] = { QStringLiteral("222"), QStringLiteral("EVA ROJAS"), QStringLiteral("LIC222"), dmyFromToday(300) };
        store::insertExtract(folder.session.database, r, nullptr);
        // The counter "0001" matches the stored number. Tests check that a modification leaves it
        // alone and that a new extract advances it.
        setCounter(QStringLiteral("0001"));
    }

    screens::Impresion *openViewer() { return openViewer(number); }
    // Goes through the window to bring up the given number in the viewer and returns that screen.
    screens::Impresion *openViewer(const QString &extract)
    {
        return openInViewer(window, extract);
    }

    // Tests expect 1 after a reprint or a modification and 2 after a new extract.
    int rows() { return folder.scalar(QStringLiteral("SELECT count(*) FROM zolb")).toInt(); }

    // Writes columns of the stored extract as they are given, a null value as NULL.
    void setColumns(const QVariantMap &columns)
    {
        // The column name is spliced into the statement and the value is bound, so a null string
        // QVariant is stored as NULL.
        for (auto it = columns.begin(); it != columns.end(); ++it)
            folder.exec(QStringLiteral("UPDATE zolb SET %1 = ? WHERE nzolb = ?").arg(it.key()), { it.value(), number });
    }
    // Every column of the stored extract as it is on disk, NULL told from empty text.
    QMap<QString, QString> storedRow()
    {
        QSqlQuery query(session().database.connection());
        query.prepare(QStringLiteral("SELECT * FROM zolb WHERE nzolb = ?"));
        query.addBindValue(number);
        QMap<QString, QString> row;
        // A missing row gives an empty map; callers check for this before comparing.
        if (!query.exec() || !query.next())
            return row;
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), record.isNull(i) ? QStringLiteral("<NULL>") : record.value(i).toString());
        return row;
    }
};

// The screen whose window is at the front of the workspace.
QWidget *frontScreen(shell::MainWindow &window)
{
    // There is no active subwindow when nothing is open, hence the null result.
    QMdiSubWindow *active = window.mdiArea()->activeSubWindow();
    return active ? active->widget() : nullptr;
}

// The fields the last act on the extract lists as changed, and how the history tells them.
QStringList changedInLastAct(ViewerDesk &desk, QString *told)
{
    // Reads the extract's acts and parses the last act's detalle as a JSON object, collecting
    // "campo" from each entry of its "cambios" array. The description goes to *told. With no act
    // it returns "<no act>", which matches no expected list, and leaves *told untouched.
    const auto acts = store::actsOf(desk.session().database.connection(), desk.number);
    if (!acts || acts->isEmpty())
        return { QStringLiteral("<no act>") };
    *told = store::describeDetail(acts->last());
    QStringList fields;
    const QJsonObject detail = QJsonDocument::fromJson(acts->last().detalle.toUtf8()).object();
    for (const QJsonValue &change : detail.value(QStringLiteral("cambios")).toArray())
        fields << change.toObject().value(QStringLiteral("campo")).toString();
    return fields;
}

} // namespace

// QTEST_MAIN is used because these tests build widgets and use the clipboard, which need a GUI
// application.
class TestImpresion : public QObject
{
    Q_OBJECT

private slots:
    // The copies handler is registered only from inside the logo handler, so each handler meets
    // its own dialog. Check1 is ticked to print the logo before accepting.
    void reprintMakesOneDocumentPerCopy()
    {
        ViewerDesk desk;
        screens::Impresion *viewer = desk.openViewer();
        QVERIFY(viewer);
        desk.prompter().clear();
        whenDialogShows([](QWidget *logos) {
            logos->findChild<QCheckBox *>(QStringLiteral("Check1"))->setChecked(true);
            click(logos, "Command1");
            whenDialogShows([](QWidget *form6) {
                auto *copies = form6->findChild<QLineEdit *>(QStringLiteral("Text1"));
                copies->selectAll();
                // Selecting all first makes the typed "2" replace the box's default instead of
                // being appended to it.
                QTest::keyClicks(copies, QStringLiteral("2"));
                click(form6, "Command1(0)");
            });
        });
        QTest::mouseClick(viewer->findChild<QPushButton *>(QStringLiteral("imprimir")), Qt::LeftButton);

        QCOMPARE(desk.prompter().texts(), (QStringList { "Generado", "REGISTRO IMPRESO" }));
        // Two copies give two documents, each with the logo image.
        QCOMPARE(desk.fakes.documents(QStringLiteral("OFICINA")), 2);
        QCOMPARE(desk.fakes.images(QStringLiteral("OFICINA"), QStringLiteral("logo.jpg")).size(), 2);
        QCOMPARE(QGuiApplication::clipboard()->text(), desk.number);
        QFile batch(desk.folder.file(QStringLiteral("generaqr.bat")));
        QVERIFY(batch.open(QIODevice::ReadOnly));
        // The QR batch file is written on reprint and must hold a web address.
        QVERIFY(batch.readAll().contains("https://www."));
        QCOMPARE(desk.rows(), 1); // a reprint stores nothing
    }

    // Changing the end date in the viewer and answering yes to Command3 hands the extract to the
    // issue screen for modification, under the same number.
    void modificationRewritesTheSameExtract()
    {
        ViewerDesk desk;
        screens::Impresion *viewer = desk.openViewer();
        viewer->findChild<QDateEdit *>(QStringLiteral("dtfecha2"))->setDate(QDate(2024, 5, 1));
        desk.prompter().answerYes();
        QTest::mouseClick(viewer->findChild<QPushButton *>(QStringLiteral("Command3")), Qt::LeftButton);
        settle();
        QCOMPARE(desk.prompter().shown().last().text, QStringLiteral("Desea Modificar este ZOLB, S/N"));
        screens::Expedicion *screen = desk.issue();
        QVERIFY(screen);
        QCOMPARE(screen->modifiedNumber(), desk.number);
        // QTRY_VERIFY polls until the viewer has closed, as it does not have to be gone the moment
        // the click returns.
        QTRY_VERIFY(!desk.window.findScreen(ui::ScreenId::Impresion));
        QCOMPARE(control<QComboBox>(screen, "Combo1")->currentText(), QStringLiteral("ESCOLAR"));
        QVERIFY(control<QRadioButton>(screen, "Option1(2)")->isChecked());
        QCOMPARE(control<QLabel>(screen, "Label2")->text(), desk.number);
        // The grid holds a header row, with "CEDULA" at (0,0), and one driver row that shows the
        // name in column 1.
        QCOMPARE(screen->grid()->rowCount(), 2);
        QCOMPARE(screen->grid()->cell(1, 1), QStringLiteral("EVA ROJAS"));
        QCOMPARE(screen->grid()->cell(0, 0), QStringLiteral("CEDULA"));

        // Saved straight away: the grid carries the drivers with their licence dates.
        desk.prompter().clear();
        QTest::mouseClick(control<QPushButton>(screen, "Grabar"), Qt::LeftButton);
        settle();
        QCOMPARE(desk.prompter().texts(), (QStringList { "Generado", "REGISTRO GUARDADO" }));
        QCOMPARE(desk.rows(), 1);
        const auto stored = store::readExtract(desk.session().database, desk.number);
        // The save restamps the elaboration date to today. The end date is the one set in the
        // viewer, and convenio 2 matches the checked Option1(2).
        QCOMPARE(stored->fecha_elab, QDate::currentDate());
        QCOMPARE(stored->fecha_final, QDate(2024, 5, 1));
        QCOMPARE(stored->convenio, 2);
        QCOMPARE(stored->objeto_ct, QStringLiteral("TRANSPORTE DE PERSONAL EN UN VIAJE ESPECIAL ESCOLAR"));
        // The grid left as it came: the driver stays in the group it was stored in.
        QCOMPARE(stored->conductores[0], store::DriverGroup {});
        QCOMPARE(stored->conductores[1].nombre, QStringLiteral("EVA ROJAS"));
        // The responsible person travels through the hand-off, each value in its own place.
        QCOMPARE((QStringList { stored->nom_resp, stored->ced_resp, stored->dir_resp, stored->tel_resp }),
                 (QStringList { "ANA PEREZ", "52000111", "CALLE 10 # 5-20", "3001234567" }));
        // A modification does not consume a number, so the counter stays at "0001".
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT consecutivo FROM cextracto")).toString(), QStringLiteral("0001"));
    }

    // Reprinted, handed to the issue screen with "Modificacion" and saved: every value the operator left
    // alone is stored byte for byte as it was, however the boxes on the way show it, and the act lists
    // exactly what the operator changed.
    void aModificationStoresWhatWasLeftAsItWas_data()
    {
        // Each row gives the columns to overwrite before opening, which edit to make ("" for none,
        // "end date" or "route"), and the columns expected to differ afterwards.
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QStringList>("changed");
        // A null QVariant of string type, which setColumns stores as NULL.
        const QVariant null(QMetaType(QMetaType::QString));
        // Longer than a line of the page: the reprint breaks it and writes the break into the viewer's box.
        const QString longRoute = QStringLiteral("BOGOTA - CHIA - ZIPAQUIRA - ").repeated(5) + QStringLiteral("TUNJA");
        // Ten copies of the 15-character "BOGOTA - TUNJA " make 150; the first 140 end in "BOGOT".
        // The check below makes sure the cut does not fall on a blank. The next row adds " X" to
        // reach 142.
        const QString breakLength = QStringLiteral("BOGOTA - TUNJA ").repeated(10).left(140);
        QVERIFY(!breakLength.endsWith(QLatin1Char(' ')));
        const QStringList none;
        QTest::newRow("route with CR LF") << QVariantMap { { "destino_ct", "BOGOTA - TUNJA\r\nTUNJA - BOGOTA" } } << "" << none;
        QTest::newRow("route with a bare LF") << QVariantMap { { "destino_ct", "BOGOTA - TUNJA\nTUNJA - BOGOTA" } } << "" << none;
        QTest::newRow("route broken by the reprint") << QVariantMap { { "destino_ct", longRoute } } << "" << none;
        QTest::newRow("route of the break length") << QVariantMap { { "destino_ct", breakLength } } << "" << none;
        QTest::newRow("route one past the break length")
            << QVariantMap { { "destino_ct", breakLength + QStringLiteral(" X") } } << "" << none;
        QTest::newRow("route with blanks around") << QVariantMap { { "destino_ct", "  BOGOTA - TUNJA \r\n" } } << "" << none;
        QTest::newRow("route in lower case") << QVariantMap { { "destino_ct", "bogota - tunja" } } << "" << none;
        // Object texts with no service kind, free text of their own, or a trailing blank must all
        // come back unchanged, even though the issue screen shows a kind in Combo1.
        QTest::newRow("object without a kind of service")
            << QVariantMap { { "objeto_ct", "TRANSPORTE DE PERSONAL EN UN VIAJE ESPECIAL" } } << "" << none;
        QTest::newRow("object of its own")
            << QVariantMap { { "objeto_ct", "TRASLADO DE EMPLEADOS DE LA PLANTA NORTE A LA SEDE CENTRAL" } } << "" << none;
        QTest::newRow("kind of service with a blank after it")
            << QVariantMap { { "objeto_ct", "TRANSPORTE DE PERSONAL EN UN VIAJE ESPECIAL ESCOLAR " } } << "" << none;
        QTest::newRow("no start date") << QVariantMap { { "fecha_inicial", null } } << "" << none;
        QTest::newRow("partner with blanks around") << QVariantMap { { "convenio_con", "  SOCIO  " } } << "" << none;
        // NULL must stay NULL and not become the empty text the boxes show.
        QTest::newRow("responsible person never stored") << QVariantMap { { "nom_resp", null }, { "tel_resp", null } } << ""
                                                        << none;
        // Moves the driver to the second group's columns and nulls the first group's, undoing the
        // test's default placement.
        QTest::newRow("driver in the second group")
            << QVariantMap { { "conductor1", null },         { "nombre_con1", null },
                             { "licencia_con1", null },      { "vigencia_con1", null },
                             { "conductor2", "222" },        { "nombre_con2", "EVA ROJAS" },
                             { "licencia_con2", "LIC222" },  { "vigencia_con2", dmyFromToday(300) } }
            << "" << none;
        // In the only rows with an edit, exactly the edited column may change.
        QTest::newRow("end date changed in the viewer") << QVariantMap { { "destino_ct", longRoute } } << "end date"
                                                        << QStringList { "fecha_final" };
        QTest::newRow("route retyped on the issue screen") << QVariantMap { { "destino_ct", longRoute } } << "route"
                                                           << QStringList { "destino_ct" };
    }
    void aModificationStoresWhatWasLeftAsItWas()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QString, edit);
        QFETCH(QStringList, changed);
        ViewerDesk desk;
        // The driver in the first group unless the row says otherwise.
        desk.setColumns({ { "conductor1", "222" }, { "nombre_con1", "EVA ROJAS" }, { "licencia_con1", "LIC222" },
                          { "vigencia_con1", dmyFromToday(300) } });
        // Nulls the second group, which the desk's stored extract filled, so by default the driver
        // sits in the first group only.
        desk.setColumns({ { "conductor2", QVariant(QMetaType(QMetaType::QString)) },
                          { "nombre_con2", QVariant(QMetaType(QMetaType::QString)) },
                          { "licencia_con2", QVariant(QMetaType(QMetaType::QString)) },
                          { "vigencia_con2", QVariant(QMetaType(QMetaType::QString)) } });
        // The row's columns are applied last, so they win over the defaults above.
        desk.setColumns(stored);
        // The snapshot is taken after all setup, so only the viewer, the hand-off and the save can
        // make the two differ.
        const QMap<QString, QString> before = desk.storedRow();
        QVERIFY(!before.isEmpty());

        screens::Impresion *viewer = desk.openViewer();
        QVERIFY(viewer);
        // The reprint has to print one document first, since for the long routes it is what writes
        // the line break into the viewer's box.
        reprint(viewer);
        QCOMPARE(desk.fakes.documents(QStringLiteral("OFICINA")), 1);
        // A day the vehicle's and the driver's papers still cover, so the save asks nothing about them.
        if (edit == QLatin1String("end date"))
            viewer->findChild<QDateEdit *>(QStringLiteral("dtfecha2"))->setDate(QDate::currentDate().addDays(150));
        desk.prompter().answerYes();
        QTest::mouseClick(viewer->findChild<QPushButton *>(QStringLiteral("Command3")), Qt::LeftButton);
        settle();
        screens::Expedicion *screen = desk.issue();
        QVERIFY(screen && screen->isModifying());
        // Retypes the route in lower case after selecting all, so destino_ct is the only column
        // that should change.
        if (edit == QLatin1String("route")) {
            auto *route = control<QPlainTextEdit>(screen, "Text1(2)");
            route->setFocus(Qt::MouseFocusReason);
            route->selectAll();
            typeText(route, QStringLiteral("bogota - neiva"));
        }
        desk.prompter().clear();
        QTest::mouseClick(control<QPushButton>(screen, "Grabar"), Qt::LeftButton);
        settle();
        QCOMPARE(desk.prompter().texts(), (QStringList { "Generado", "REGISTRO GUARDADO" }));

        QMap<QString, QString> after = desk.storedRow();
        // Every row expects fecha_elab to be restamped to today, so that column is left out of the
        // comparison below.
        QCOMPARE(after.value(QStringLiteral("fecha_elab")), QDate::currentDate().toString(Qt::ISODate));
        QStringList differ;
        // QMap iterates keys in sorted order, so differ lists columns alphabetically.
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (it.key() != QLatin1String("fecha_elab") && after.value(it.key()) != it.value())
                differ << it.key();
        }
        QCOMPARE(differ, changed);
        QString told;
        // The act's "cambios" must name exactly the columns that differ on disk. With none, the
        // history describes it as "sin cambios en los datos".
        QCOMPARE(changedInLastAct(desk, &told), changed);
        if (changed.isEmpty())
            QCOMPARE(told, QStringLiteral("sin cambios en los datos"));
    }

    // Extracts stored through insertExtract with no act start with an empty history, so the two
    // entries counted later come from the modification and the reprint.
    void theViewerShowsTheHistoryInTheOrderOfTheActs()
    {
        ViewerDesk desk;
        screens::Impresion *viewer = desk.openViewer();
        auto *history = viewer->findChild<QListWidget *>(QStringLiteral("historial"));
        QCOMPARE(history->count(), 0); // stored before any act was recorded

        viewer->findChild<QDateEdit *>(QStringLiteral("dtfecha2"))->setDate(QDate(2024, 5, 1));
        desk.prompter().answerYes();
        QTest::mouseClick(viewer->findChild<QPushButton *>(QStringLiteral("Command3")), Qt::LeftButton);
        settle();
        screens::Expedicion *screen = desk.issue();
        // Enters driver id "222" in the first driver box and presses Enter before saving the
        // modification.
        typeAndEnter(screen, QStringLiteral("Text4(0)"), QStringLiteral("222"));
        QTest::mouseClick(control<QPushButton>(screen, "Grabar"), Qt::LeftButton);
        settle();

        viewer = desk.openViewer();
        QVERIFY(viewer);
        whenDialogShows([](QWidget *logos) {
            click(logos, "Command1");
            whenDialogShows([](QWidget *form6) { click(form6, "Command1(0)"); });
        });
        // Accepts both dialogs with their defaults, so one copy goes to OFICINA.
        QTest::mouseClick(viewer->findChild<QPushButton *>(QStringLiteral("imprimir")), Qt::LeftButton);
        QCOMPARE(desk.fakes.documents(QStringLiteral("OFICINA")), 1);

        history = viewer->findChild<QListWidget *>(QStringLiteral("historial"));
        // Item 0 is the earlier act, the modification, and item 1 the reprint.
        QCOMPARE(history->count(), 2);
        const QString modification = history->item(0)->text();
        QVERIFY2(modification.contains(QStringLiteral("Modificación")), qPrintable(modification));
        // Each field by the caption the screen shows it under, its value as the screen shows it.
        QVERIFY2(modification.contains(QStringLiteral("FECHA FINAL DEL CONTRATO: \"04/04/2024\" → \"01/05/2024\"")),
                 qPrintable(modification));
        // The raw column name must not appear; the history shows fields by their screen caption
        // only.
        QVERIFY2(!modification.contains(QStringLiteral("fecha_final")), qPrintable(modification));
        QVERIFY2(modification.contains(QSysInfo::machineHostName()), qPrintable(modification));
        const QString reprint = history->item(1)->text();
        QVERIFY2(reprint.contains(QStringLiteral("Reimpresión")), qPrintable(reprint));
        QVERIFY2(reprint.contains(QStringLiteral("impresora OFICINA, 1 copia)")), qPrintable(reprint));
        QCOMPARE(desk.rows(), 1);
    }

    void newExtractFromTheViewerGetsANewNumber()
    {
        ViewerDesk desk;
        screens::Impresion *viewer = desk.openViewer();
        desk.prompter().answerYes();
        QTest::mouseClick(viewer->findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
        settle();
        screens::Expedicion *screen = desk.issue();
        QVERIFY(!screen->isModifying());
        // The new number keeps the stored one's prefix and takes the next counter value, "0002".
        const QString next = desk.number.left(desk.number.size() - 4) + QStringLiteral("0002");
        QCOMPARE(control<QLabel>(screen, "Label2")->text(), next);
        QCOMPARE(control<QComboBox>(screen, "Combo1")->currentText(), QStringLiteral("ESCOLAR"));
        QVERIFY(control<QRadioButton>(screen, "Option1(2)")->isChecked());

        QTest::mouseClick(control<QPushButton>(screen, "Grabar"), Qt::LeftButton);
        settle();
        QCOMPARE(desk.rows(), 2);
        const auto stored = store::readExtract(desk.session().database, next);
        QVERIFY(stored);
        // The first 44 characters are "TRANSPORTE DE PERSONAL EN UN VIAJE ESPECIAL " with its
        // trailing blank, so the rest must be exactly the service kind.
        QCOMPARE(stored->objeto_ct.mid(44), QStringLiteral("ESCOLAR"));
        QCOMPARE(stored->convenio, 2);
        // Saving a new extract advances the counter to "0002".
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT consecutivo FROM cextracto")).toString(), QStringLiteral("0002"));
    }

    // A reprint whose page cannot hold a value says which and where to shorten it, before any printer is
    // asked for, and prints nothing: never a bare "Impresion Cancelada".
    void aReprintThatCannotFitSaysWhy_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("a reprint contact line of zolb.ini")
            << "contact"
            << "La línea 4 de contacto del pie de página ([contactos_reimpresion] correo2 en zolb.ini) es demasiado "
               "larga para la hoja: acórtela.";
        QTest::newRow("a stored route") << "route" << "El RECORRIDO es demasiado largo para la hoja: acórtelo. No se "
                                                      "imprimió nada.";
    }
    // Each row forces one value too long for the page: a contact line in zolb.ini, or a route of
    // 200 × 15 = 3000 characters.
    void aReprintThatCannotFitSaysWhy()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        ViewerDesk desk;
        if (fault == QLatin1String("contact"))
            QSettings(desk.folder.file(QStringLiteral("zolb.ini")), QSettings::IniFormat)
                .setValue(QStringLiteral("contactos_reimpresion/correo2"),
                          QStringLiteral("cartera.y.tesoreria@transportesespecialeslasabana.com.co").repeated(2));
        else
            QVERIFY(desk.folder.exec(QStringLiteral("UPDATE zolb SET destino_ct = ?"),
                                     { QStringLiteral("BOGOTA - TUNJA ").repeated(200) }));
        screens::Impresion *viewer = desk.openViewer();
        QVERIFY(viewer);
        desk.prompter().clear();
        // Were the printer asked for, it would be answered: the copy is then what fails.
        QObject answers;
        // Both handlers are given the local answers object, and the copies handler is registered
        // from inside the logo handler.
        whenDialogShows(
            [&answers](QWidget *logos) {
                click(logos, "Command1");
                whenDialogShows([](QWidget *form6) { click(form6, "Command1(0)"); }, &answers);
            },
            &answers);
        QTest::mouseClick(viewer->findChild<QPushButton *>(QStringLiteral("imprimir")), Qt::LeftButton);

        // On failure, every prompt shown is printed, joined with '|'.
        QVERIFY2(desk.prompter().lastText().contains(message), qPrintable(desk.prompter().texts().join(u'|')));
        QCOMPARE(desk.prompter().shown().last().icon, ui::MessageIcon::Critical);
        QVERIFY(!desk.prompter().texts().contains(QStringLiteral("Impresion Cancelada")));
        QCOMPARE(desk.fakes.documents(QStringLiteral("OFICINA")), 0);
    }

    void aReprintNotMadeWritesNoAct_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancelled at the printer dialog") << "cancel";
        QTest::newRow("refused: the stored route cannot fit") << "route";
        QTest::newRow("refused: zolb.ini still holds the example contacts") << "example";
    }
    // Rows cover a cancel at the copies dialog, a route that cannot fit, and a placeholder contact
    // left in zolb.ini.
    void aReprintNotMadeWritesNoAct()
    {
        QFETCH(QString, how);
        ViewerDesk desk;
        if (how == QLatin1String("route"))
            QVERIFY(desk.folder.exec(QStringLiteral("UPDATE zolb SET destino_ct = ?"),
                                     { QStringLiteral("BOGOTA - TUNJA ").repeated(200) }));
        else if (how == QLatin1String("example"))
            QSettings(desk.folder.file(QStringLiteral("zolb.ini")), QSettings::IniFormat)
                .setValue(QStringLiteral("contactos_reimpresion/correo1"), QStringLiteral("contacto@example.com"));
        screens::Impresion *viewer = desk.openViewer();
        QVERIFY(viewer);
        // The act count before the attempt; none of the three ways may add to it.
        const auto before = store::actsOf(desk.session().database.connection(), desk.number);
        QVERIFY(before);

        QObject answers;
        whenDialogShows(
            [&answers, how](QWidget *logos) {
                click(logos, "Command1");
                // Command1(1) cancels the copies dialog and Command1(0) accepts it. The refusal
                // rows accept, so that the refusal itself is what stops the print.
                whenDialogShows([how](QWidget *form6) { click(form6, how == QLatin1String("cancel") ? "Command1(1)" : "Command1(0)"); },
                                &answers);
            },
            &answers);
        QTest::mouseClick(viewer->findChild<QPushButton *>(QStringLiteral("imprimir")), Qt::LeftButton);
        settle();

        QCOMPARE(desk.fakes.documents(QStringLiteral("OFICINA")), 0);
        const auto after = store::actsOf(desk.session().database.connection(), desk.number);
        QVERIFY(after);
        QCOMPARE(after->size(), before->size());
    }

    // The issue screen composing another number meanwhile changes nothing of a reprint.
    void reprintPrintsTheViewedExtract()
    {
        ViewerDesk desk;
        screens::Impresion *viewer = desk.openViewer();
        screens::Expedicion *screen = qobject_cast<screens::Expedicion *>(desk.window.showScreen(ui::ScreenId::Expedicion));
        settle();
        const QString composed = control<QLabel>(screen, "Label2")->text();
        QVERIFY(composed != desk.number);
        desk.window.showScreen(ui::ScreenId::Impresion);
        whenDialogShows([](QWidget *logos) {
            click(logos, "Command1");
            whenDialogShows([](QWidget *form6) { click(form6, "Command1(0)"); });
        });
        QTest::mouseClick(viewer->findChild<QPushButton *>(QStringLiteral("imprimir")), Qt::LeftButton);
        QCOMPARE(desk.fakes.documents(QStringLiteral("OFICINA")), 1);
        QStringList printed;
        // Gathers the text operations sent to the printer, so both numbers can be looked for in
        // them.
        for (const auto &op : desk.fakes.ofKind(QStringLiteral("OFICINA"), FakePrinters::Kind::Text))
            printed << op.text;
        QVERIFY(printed.contains(desk.number));
        QVERIFY(!printed.join(u' ').contains(composed));
        QCOMPARE(QGuiApplication::clipboard()->text(), desk.number);
    }

    // The issue screen open, then one extract looked at and, through the query screen again, another:
    // it comes up in the viewer, at the front.
    void anotherExtractComesUpInFrontOfTheIssueScreen()
    {
        ViewerDesk desk;
        store::ExtractRecord other = test::sampleExtract();
        other.nzolb = desk.number.left(desk.number.size() - 4) + QStringLiteral("0002");
        QVERIFY(store::insertExtract(desk.session().database, other, nullptr));
        desk.window.pressToolbarPosition(2); // CREACION ZOLB
        settle();
        screens::Expedicion *screen = desk.issue();
        QVERIFY(screen);
        screens::Impresion *viewer = desk.openViewer();
        QVERIFY(viewer);
        QCOMPARE(frontScreen(desk.window), viewer);

        // Asking for the other extract reuses the open viewer rather than opening a second one,
        // and the query screen used to pick it has closed.
        QCOMPARE(desk.openViewer(other.nzolb), viewer);
        QCOMPARE(viewer->findChild<QLabel *>(QStringLiteral("Label2"))->text(), other.nzolb);
        QVERIFY(!desk.window.findScreen(ui::ScreenId::Consulta));
        QCOMPARE(desk.window.findScreen(ui::ScreenId::Expedicion), screen);
        settle();
        // Checked again after the event queue has run, so any later activation would have had its
        // chance to bring the issue screen forward.
        QCOMPARE(frontScreen(desk.window), viewer);
    }

    // Looking at another extract while one is under modification keeps the modification.
    void openingTheViewerKeepsAModification()
    {
        ViewerDesk desk;
        screens::Impresion *viewer = desk.openViewer();
        desk.prompter().answerYes();
        QTest::mouseClick(viewer->findChild<QPushButton *>(QStringLiteral("Command3")), Qt::LeftButton);
        settle();
        screens::Expedicion *screen = desk.issue();
        QVERIFY(screen && screen->isModifying());

        QVERIFY(desk.openViewer());
        desk.window.showScreen(ui::ScreenId::Expedicion);
        settle();
        QCOMPARE(desk.issue(), screen);
        // The issue screen still carries the number being modified.
        QCOMPARE(control<QLabel>(screen, "Label2")->text(), desk.number);
        desk.prompter().clear();
        QTest::mouseClick(control<QPushButton>(screen, "Grabar"), Qt::LeftButton);
        settle();
        QCOMPARE(desk.prompter().texts(), (QStringList { "Generado", "REGISTRO GUARDADO" }));
        QCOMPARE(desk.rows(), 1); // rewritten, not added
        // The save rewrote the row and left the counter at "0001".
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT consecutivo FROM cextracto")).toString(), QStringLiteral("0001"));
    }

    // Answering no to the modify prompt opens no issue screen and leaves the same viewer open.
    void answeringNoChangesNothing()
    {
        ViewerDesk desk;
        screens::Impresion *viewer = desk.openViewer();
        desk.prompter().answerNo();
        QTest::mouseClick(viewer->findChild<QPushButton *>(QStringLiteral("Command3")), Qt::LeftButton);
        QVERIFY(!desk.issue());
        QCOMPARE(desk.window.findScreen(ui::ScreenId::Impresion), viewer);
    }
};

QTEST_MAIN(TestImpresion)
#include "tst_impresion.moc"
