/*
 * Tests the screen that lists vehicle and driver papers lapsing within a number of days. WatchDesk
 * fills a test desk's database with dates counted from today, registers the screen and opens it
 * from the toolbar. Each test builds its own desk, drives the screen with keys and mouse, and
 * reads the grid back through gridLines. They cover the order and colours of the list, narrowing
 * it, opening a vehicle or a driver, CSV export, PDF printing, a damaged days setting, the
 * status-line count and how the vehicle screen takes paper dates.
 */
#include "delivery/printers.h"
#include "desk.h"
#include "modal.h"
#include "screens/reference/vencimientos.h"
#include "store/values.h"
#include "support/pdfwords.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTableView>

using namespace zolb;

namespace {

// Dates are counted from the day the test runs, so the seed and the expected lines never go stale;
// for example, dmy(-2) is two days ago, in the form the store uses.
QString dmy(int daysFromToday)
{
    return store::toDmy(QDate::currentDate().addDays(daysFromToday));
}

// The grid as the operator reads it: each line's cells joined.
QStringList gridLines(const QTableView *grid)
{
    // One string per row lets a whole expected line be compared at once, in the grid's own row
    // order.
    QStringList lines;
    const QAbstractItemModel *model = grid->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString();
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

// Seed, checked against the 30-day default: ABC 123 has SOAT at +3 (listed), an operation card at
// +200 and an empty RC date (neither listed). XYZ 789 has its card at -2 (listed), no SOAT and RC
// at +40 (listed only from 45 days). Drivers are at 0 and +25 (listed) and one has no date. That
// makes four lines. The name with a semicolon and quotes, and the accented names, test CSV quoting
// and UTF-8.
struct WatchDesk : test::Desk {
    WatchDesk()
    {
        window.registerScreen(ui::ScreenId::Vencimientos, [](ui::Session &s) { return new screens::Vencimientos(s); });
        folder.exec(QStringLiteral("INSERT INTO vehiculos (placa, marca, clase, fecha_op, fecha_soat, fecha_rce) VALUES "
                                   "('ABC 123', 'CITROËN', 'BUS', ?, ?, ''), ('XYZ 789', 'ÑANDÚ', 'BUSETA', ?, NULL, ?)"),
                    { dmy(200), dmy(3), dmy(-2), dmy(40) });
        folder.exec(QStringLiteral("INSERT INTO conductores (cedula, nombre, fecha_v) VALUES "
                                   "('79123456', 'PEÑA; LUIS \"EL MONO\"', ?), ('1020', 'ANA', ?), ('555', 'SIN FECHA', NULL)"),
                    { dmy(0), dmy(25) });
    }
    screens::Vencimientos *open()
    {
        // qobject_cast yields null if the toolbar button did not bring up this screen, so callers
        // can check the result.
        window.pressToolbarPosition(12);
        return qobject_cast<screens::Vencimientos *>(window.findScreen(ui::ScreenId::Vencimientos));
    }
};

} // namespace

class TestVencimientos : public QObject
{
    Q_OBJECT

private slots:
    // The rows are sorted by days left: -2, 0, 3, 25. Days left is the last cell, and a negative
    // value means the paper has already lapsed.
    void theListShowsWhatLapsesSoonestFirstInColour()
    {
        WatchDesk desk;
        screens::Vencimientos *watch = desk.open();
        QVERIFY(watch);
        QCOMPARE(desk.window.mdiArea()->activeSubWindow()->widget(), watch);
        // The 30 comes from dias=30 in the zolb.ini of the test folder.
        QCOMPARE(watch->daysBox()->text(), QStringLiteral("30"));
        QCOMPARE(gridLines(watch->grid()),
                 (QStringList { QStringLiteral("XYZ 789|ÑANDÚ BUSETA|TARJETA DE OPERACION|%1|-2").arg(dmy(-2)),
                                QStringLiteral("79123456|PEÑA; LUIS \"EL MONO\"|LICENCIA DE CONDUCCION|%1|0").arg(dmy(0)),
                                QStringLiteral("ABC 123|CITROËN BUS|SOAT|%1|3").arg(dmy(3)),
                                QStringLiteral("1020|ANA|LICENCIA DE CONDUCCION|%1|25").arg(dmy(25)) }));
        // Only column 0's background is read; the test assumes the whole row shares it.
        const auto colour = [&](int row) {
            return watch->grid()->model()->index(row, 0).data(Qt::BackgroundRole).value<QColor>();
        };
        // Lapsed (today included) in one colour, this week in another, later in a third.
        QCOMPARE(colour(0), colour(1));
        QVERIFY(colour(1) != colour(2));
        QVERIFY(colour(2) != colour(3));
        // The count label counts the listed papers, not the distinct vehicles or drivers.
        QCOMPARE(watch->countLabel()->text(), QStringLiteral("4 documento(s)"));
    }

    void theOperatorNarrowsByKindAndDays()
    {
        WatchDesk desk;
        screens::Vencimientos *watch = desk.open();
        // Two steps down the kind list: the drivers.
        watch->kindBox()->setFocus();
        // The kind box starts on its first entry, which lists every kind.
        QTest::keyClick(watch->kindBox(), Qt::Key_Down);
        QTest::keyClick(watch->kindBox(), Qt::Key_Down);
        // Only the drivers at 0 and +25 days fall inside 30 days; the one without a date never
        // appears.
        QCOMPARE(watch->kindBox()->currentText(), QStringLiteral("CONDUCTORES"));
        QCOMPARE(gridLines(watch->grid()).size(), 2);
        QVERIFY(gridLines(watch->grid()).first().startsWith(QStringLiteral("79123456|")));

        // Every kind again, and 45 days: the policy that lapses in 40 appears, in its place.
        QTest::keyClick(watch->kindBox(), Qt::Key_Home);
        // Clicking before selectAll gives the days box focus, so the typed text replaces its
        // contents.
        QTest::mouseClick(watch->daysBox(), Qt::LeftButton);
        watch->daysBox()->selectAll();
        QTest::keyClicks(watch->daysBox(), QStringLiteral("45"));
        // Return applies the new limit. At 45 days the RC policy at +40 is added and sorts last.
        QTest::keyClick(watch->daysBox(), Qt::Key_Return);
        QStringList lines = gridLines(watch->grid());
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.last(), QStringLiteral("XYZ 789|ÑANDÚ BUSETA|POLIZA RC EXTRACONTRACTUAL|%1|40").arg(dmy(40)));
        // Letters are refused by the days box; 0 days leaves what has lapsed.
        watch->daysBox()->selectAll();
        // The x is refused by the box and the 0 is kept. At 0 days only the papers at -2 and 0
        // remain.
        QTest::keyClicks(watch->daysBox(), QStringLiteral("x0"));
        QCOMPARE(watch->daysBox()->text(), QStringLiteral("0"));
        QTest::keyClick(watch->daysBox(), Qt::Key_Return);
        lines = gridLines(watch->grid());
        QCOMPARE(lines.size(), 2);
    }

    // Row 0 is the vehicle XYZ 789, whose card lapsed two days ago. Row 1 is the driver whose
    // licence lapses today.
    void enterOrADoubleClickOpensTheVehicleOrTheDriver()
    {
        WatchDesk desk;
        screens::Vencimientos *watch = desk.open();
        QTableView *grid = watch->grid();
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::keyClick(grid, Qt::Key_Return);
        auto *vehicles = qobject_cast<screens::ReferenceScreen *>(desk.window.findScreen(ui::ScreenId::Vehiculos));
        QVERIFY(vehicles);
        QCOMPARE(desk.window.mdiArea()->activeSubWindow()->widget(), vehicles);
        // The vehicle screen opens positioned on the plate from the chosen row. Boxes 6 and 10
        // show its card and RC dates from the seed.
        QCOMPARE(vehicles->displayBox(0)->text(), QStringLiteral("XYZ 789"));
        // Its papers are shown with it.
        QCOMPARE(vehicles->displayBox(6)->text(), dmy(-2));
        QCOMPARE(vehicles->displayBox(10)->text(), dmy(40));

        // Closed, the list comes back to the front; a double click opens a driver.
        test::press(vehicles, "salir");
        // The screen closes asynchronously, so the test waits for the list to become the active
        // window again.
        QTRY_COMPARE(desk.window.mdiArea()->activeSubWindow()->widget(), watch);
        const QRect cell = grid->visualRect(grid->model()->index(1, 1));
        // The single click selects the cell first, as an operator would, before the double click
        // opens it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        auto *drivers = qobject_cast<screens::ReferenceScreen *>(desk.window.findScreen(ui::ScreenId::Conductores));
        QVERIFY(drivers);
        QCOMPARE(drivers->displayBox(0)->text(), QStringLiteral("79123456"));
        // Neither way of opening may raise a message.
        QCOMPARE(desk.prompter().count(), 0);
    }

    void theListExportsAsCsvAndPrints()
    {
        WatchDesk desk;
        // No installed printers are given, so printing falls back to the built-in PDF device.
        delivery::Printers printers(desk.folder.path(), delivery::InstalledPrinters {});
        desk.session().printers = &printers;
        screens::Vencimientos *watch = desk.open();
        const QString csv = desk.folder.file(QStringLiteral("lista"));
        // The prompter answers the file-name question with a path without an extension, and the
        // export adds .csv.
        desk.prompter().answerInput(csv);
        test::press(watch, "exportar");
        QFile file(csv + QStringLiteral(".csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file starts with a UTF-8 byte order mark, uses ';' between fields and CRLF line
        // ends, and ends every line, the last included, with CRLF.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF" "PLACA / CEDULA;NOMBRE;DOCUMENTO;VENCE;DIAS\r\n"));
        // A field holding ';' or '"' is quoted, and its quotes are doubled.
        QVERIFY(bytes.contains(QStringLiteral("79123456;\"PEÑA; LUIS \"\"EL MONO\"\"\";LICENCIA DE CONDUCCION;%1;0\r\n")
                                   .arg(dmy(0)).toUtf8()));
        // Five line ends: the header plus the four listed papers.
        QCOMPARE(bytes.count("\r\n"), 5);

        // Printed on the built-in PDF device, one page per fifty lines or so.
        for (int i = 0; i < 80; ++i)
            desk.folder.exec(QStringLiteral("INSERT INTO conductores (cedula, nombre, fecha_v) VALUES (?, 'CONDUCTOR', ?)"),
                             { QString::number(9000 + i), dmy(10) });
        // 80 more licences at +10 days make 84 rows. That needs two pages, and the licence text
        // appears 80 + 2 = 82 times.
        watch->refresh();
        // The handler is registered before the press, because the print command opens a modal
        // dialog; it clicks the dialog's first command button.
        test::whenModal([](QWidget *dialog) {
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Command1(0)")), Qt::LeftButton);
        });
        test::press(watch, "imprimir");
        // The test waits for the final message, since printing finishes after the modal closes.
        QTRY_COMPARE(desk.prompter().lastText(), QStringLiteral("REGISTRO IMPRESO"));
        // The PDF is named after today's date as yyyyMMdd inside the folder's pdf subfolder.
        const QString pdf = QDir(desk.folder.file(QStringLiteral("pdf")))
                                .filePath(QStringLiteral("vencimientos-%1.pdf")
                                              .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
        QVERIFY(QFile::exists(pdf));
        if (!test::havePdfToText())
            QSKIP("pdftotext is not installed");
        QProcess text;
        text.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
        QVERIFY(text.waitForFinished(30000));
        const QString all = QString::fromUtf8(text.readAllStandardOutput());
        // pdftotext separates pages with form feeds.
        const QStringList pages = all.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 2);
        QVERIFY(pages.at(0).contains(QStringLiteral("VENCIMIENTOS")) && pages.at(1).contains(QStringLiteral("VENCIMIENTOS")));
        QVERIFY(pages.at(0).contains(QStringLiteral("Página 1 de 2")));
        QVERIFY(pages.at(1).contains(QStringLiteral("Página 2 de 2")));
        QVERIFY(all.contains(QStringLiteral("PEÑA; LUIS")));
        QCOMPARE(all.count(QStringLiteral("LICENCIA DE CONDUCCION")), 82);
    }

    // The test rewrites dias=30 in zolb.ini to text that is not a number before the screen first
    // reads it.
    void aDamagedSettingIsNamedAndTheDefaultSaid()
    {
        WatchDesk desk;
        QFile ini(desk.folder.file(QStringLiteral("zolb.ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QByteArray text = ini.readAll();
        ini.close();
        QVERIFY(text.contains("\ndias=30\n"));
        text.replace("\ndias=30\n", "\ndias=un mes\n");
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(text);
        ini.close();
        screens::Vencimientos *watch = desk.open();
        // The screen falls back to 30 and raises exactly one message. The message names the file,
        // the section, the bad line and the value used instead.
        QCOMPARE(watch->daysBox()->text(), QStringLiteral("30"));
        QCOMPARE(desk.prompter().count(), 1);
        const QString message = desk.prompter().lastText();
        QVERIFY2(message.contains(QStringLiteral("zolb.ini")) && message.contains(QStringLiteral("[vencimientos]"))
                     && message.contains(QStringLiteral("dias=un mes")) && message.contains(QStringLiteral("se usan 30 días")),
                 qPrintable(message));
        // The status line says it too, without a question.
        desk.window.countPapersLapsing(QDate::currentDate());
        QVERIFY(desk.window.lapsingState());
        QCOMPARE(desk.window.lapsingState()->toolTip(), message);
        QCOMPARE(desk.prompter().count(), 1);
    }

    void theStatusLineCountsWhatLapsesAndOpensTheList()
    {
        WatchDesk desk;
        // The same seed gives the same four papers as the list's default.
        desk.window.countPapersLapsing(QDate::currentDate());
        QLabel *state = desk.window.lapsingState();
        QVERIFY(state);
        QVERIFY2(state->text().contains(QStringLiteral("Documentos vencidos o por vencer en 30 días: 4")), qPrintable(state->text()));
        // Emitting the link text directly opens the list, just as clicking the link in the status
        // line would.
        emit state->linkActivated(QStringLiteral("vencimientos"));
        QVERIFY(desk.window.findScreen(ui::ScreenId::Vencimientos));
        QCOMPARE(desk.prompter().count(), 0);

        // Nothing lapsing: nothing said.
        test::TestFolder empty;
        // With a fresh folder and nothing lapsing, no status label is made at all, so
        // lapsingState() returns null.
        shell::MainWindow quiet(empty.session);
        quiet.countPapersLapsing(QDate::currentDate());
        QVERIFY(!quiet.lapsingState());
    }

    // The vehicle's papers are typed into masked boxes of their own; each may stay empty, none may hold a wrong date.
    void theVehiclePapersAreEnteredWithTheDateRules()
    {
        // A plain desk with no seed, so the vehicles table starts empty.
        test::Desk desk;
        screens::ReferenceScreen *vehicles = desk.show(ui::ScreenId::Vehiculos);
        test::press(vehicles, "nuevo");
        // The seventh value fills date box 6; focus then moves to box 7, whose object name the
        // check below pins.
        test::typeFields({ QStringLiteral("jkl 456"), QStringLiteral("2020"), QStringLiteral("mercedes"), QStringLiteral("bus"),
                           QStringLiteral("12"), QStringLiteral("top9"), QStringLiteral("31122030") });
        QCOMPARE(QApplication::focusWidget(), vehicles->dateBoxFor(7));
        QCOMPARE(vehicles->dateBoxFor(7)->objectName(), QStringLiteral("MaskEdBox2"));
        // A wrong date gets the program's message on leaving the box, and again at the save, which stores nothing.
        test::typeFields({ QStringLiteral("31022025") });
        QTRY_COMPARE(desk.prompter().count(), 1);
        QCOMPARE(desk.prompter().lastText(), QStringLiteral(" La Fecha no es válida "));
        QCOMPARE(desk.prompter().shown().last().title, QStringLiteral(" Error al ingresar la fecha "));
        // Left empty, the others pass.
        test::typeFields({ QString(), QString() });
        QCOMPARE(desk.prompter().count(), 1);
        // Saving checks box 7 again. It repeats the message, keeps the screen in entry mode and
        // writes no row.
        test::press(vehicles, "grabar");
        QCOMPARE(desk.prompter().count(), 2);
        QCOMPARE(desk.prompter().lastText(), QStringLiteral(" La Fecha no es válida "));
        QVERIFY(vehicles->isEntering());
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT count(*) FROM vehiculos")).toInt(), 0);

        vehicles->dateBoxFor(7)->setFocus();
        vehicles->dateBoxFor(7)->selectAll();
        // Once box 7 holds a valid date, the save stores it in fecha_soat as dd/MM/yyyy. The empty
        // boxes are stored as NULL, not as empty strings.
        test::typeText(vehicles->dateBoxFor(7), QStringLiteral("28022025"));
        test::press(vehicles, "grabar");
        QVERIFY(!vehicles->isEntering());
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT fecha_soat FROM vehiculos")).toString(), QStringLiteral("28/02/2025"));
        QVERIFY(desk.folder.scalar(QStringLiteral("SELECT fecha_rcc FROM vehiculos")).isNull());
        QCOMPARE(vehicles->displayBox(7)->text(), QStringLiteral("28/02/2025"));

        // Modified, each box starts from what is stored.
        test::press(vehicles, "modifica");
        QCOMPARE(vehicles->dateBoxFor(7)->maskedText(), QStringLiteral("28/02/2025"));
        QVERIFY(vehicles->dateBoxFor(9)->isBlank());
        QCOMPARE(vehicles->dateBoxFor(6)->maskedText(), QStringLiteral("31/12/2030"));
    }
};

QTEST_MAIN(TestVencimientos)
#include "tst_vencimientos.moc"
