/*
 * Exercises the query screen inside a real main window. It searches a test database by extract
 * number, company, plate, driver and creation date, and opens a result in the print viewer.
 * Fixture fills the database with four extracts and the lookup tables of companies, drivers and
 * plates, registers both screens with the window and shows the query screen. The tests then type
 * into the search boxes, pick names from the completion lists, press the search buttons and read
 * the result grid. Opening a row is expected to replace the query screen with the viewer, filled
 * from the stored extract.
 */
#include "screens/query/consulta.h"
#include "screens/query/impresion.h"
#include "shell/mainwindow.h"
#include "store/extractrecord.h"
#include "support/sampleextract.h"
#include "support/testfolder.h"
#include "support/typing.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace zolb;

namespace {

// The names a list shows, in order.
QStringList shownNames(const QListView *list)
{
    QStringList names;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        names << list->model()->index(r, 0).data().toString();
    return names;
}

// Builds a stored extract from the sample record, overriding the fields that the searches and the
// viewer checks read. Drivers are given by slot: an empty name leaves that slot empty, and a
// filled slot k gets the values C<k+1> and L<k+1> around the name and a fixed text after it.
store::ExtractRecord extract(const QString &number, const QString &plate, const QDate &made, const QStringList &drivers,
                             const QString &company = QStringLiteral("COLEGIO ANDINO"))
{
    store::ExtractRecord r = test::sampleExtract();
    r.nzolb = number;
    r.placa = plate;
    r.fecha_elab = made;
    r.contratante = company;
    r.nit_ct = QStringLiteral("900");
    r.destino_ct = QStringLiteral("BOGOTA - TUNJA");
    r.nom_resp.clear(); // stored as null
    r.num_int = QStringLiteral("12");
    r.num_top = QStringLiteral("TOP-1");
    // All slots are emptied first, so none of the sample's drivers remain in slots left unfilled.
    r.conductores = {};
    for (int k = 0; k < drivers.size(); ++k) {
        if (!drivers[k].isEmpty())
            r.conductores[k] = { QStringLiteral("C%1").arg(k + 1), drivers[k], QStringLiteral("L%1").arg(k + 1), QStringLiteral("01/01/2030") };
    }
    return r;
}

// Collects the text of column c in every row, from top to bottom.
QStringList column(QTableWidget *grid, int c)
{
    QStringList all;
    for (int row = 0; row < grid->rowCount(); ++row)
        all << grid->item(row, c)->text();
    return all;
}

// The query screen inside a main window, over a database with four extracts.
struct Fixture {
    // folder is declared before window because members are built in declaration order and the
    // window takes folder.session.
    test::TestFolder folder;
    shell::MainWindow window { folder.session };
    screens::Consulta *consulta = nullptr;
    const QDate today = QDate::currentDate();

    Fixture()
    {
        folder.session.screens = &window;
        window.registerScreen(ui::ScreenId::Consulta, [](ui::Session &s) { return new screens::Consulta(s); });
        window.registerScreen(ui::ScreenId::Impresion, [](ui::Session &s) { return new screens::Impresion(s); });
        // Three extracts share plate ABC 123 and differ in number and drivers: ...09 has LUIS
        // PEREZ in slot 1, ...11 has him only in slot 2, and ...10 has MARIO in slot 3. Two are
        // made today, the others one and three days back.
        const QList<store::ExtractRecord> rows = {
            extract(QStringLiteral("208003414202400120009"), QStringLiteral("ABC 123"), today, { "LUIS PEREZ", "EVA ROJAS" }),
            extract(QStringLiteral("208003414202400120011"), QStringLiteral("ABC 123"), today.addDays(-3), { "", "LUIS PEREZ" }),
            extract(QStringLiteral("208003414202400120010"), QStringLiteral("ABC 123"), today, { "ANA", "EVA ROJAS", "MARIO" },
                    QStringLiteral("CLUB O'HARA")),
            extract(QStringLiteral("208003414202400120012"), QStringLiteral("XYZ 999"), today.addDays(-1), { "ANA" }),
        };
        for (const auto &r : rows)
            QVERIFY(store::insertExtract(folder.session.database, r, nullptr));
        // The lookup tables feed the completion lists; ALCALDIA and LUCIA match no extract.
        for (const char *name : { "COLEGIO ANDINO", "CLUB O'HARA", "ALCALDIA" })
            folder.exec(QStringLiteral("INSERT INTO contratante (razon) VALUES (?)"), { QString::fromUtf8(name) });
        for (const char *name : { "LUIS PEREZ", "LUCIA", "MARIO" })
            folder.exec(QStringLiteral("INSERT INTO conductores (nombre) VALUES (?)"), { QString::fromUtf8(name) });
        for (const char *plate : { "ABC 123", "XYZ 999" })
            folder.exec(QStringLiteral("INSERT INTO vehiculos (placa) VALUES (?)"), { QString::fromUtf8(plate) });
        window.show();
        // Showing and activating the window lets focus changes and key clicks reach its widgets,
        // which the completion and focus-out checks depend on.
        QApplication::setActiveWindow(&window);
        consulta = qobject_cast<screens::Consulta *>(window.showScreen(ui::ScreenId::Consulta));
    }

    template<typename T>
    T *control(const char *name) const { return consulta->findChild<T *>(QLatin1String(name)); }
    QTableWidget *grid() const { return control<QTableWidget>("Grid1"); }
};

} // namespace

class TestConsulta : public QObject
{
    Q_OBJECT

private slots:
    void opensWithHeaderAndToday()
    {
        Fixture f;
        QCOMPARE(f.consulta->windowTitle(), QStringLiteral("MODULO DE CONSULTAS"));
        QCOMPARE(f.grid()->rowCount(), 0);
        QCOMPARE(f.grid()->horizontalHeaderItem(0)->text(), QStringLiteral("No. ZOLB"));
        QCOMPARE(f.grid()->horizontalHeaderItem(5)->text(), QStringLiteral("CONDUCTOR 2"));
        QCOMPARE(f.control<QDateEdit>("dtfecha1")->date(), f.today);
        // The completion lists and the reset command stay hidden until typing calls for them.
        QVERIFY(!f.control<QListView>("List1")->isVisible());
        QVERIFY(!f.control<QPushButton>("Command2")->isVisible());
    }

    void plateSearchCompletesAndListsHighestFirst()
    {
        Fixture f;
        // The boxes are indexed as number 0, company 1, plate 2 and driver 3 throughout these
        // tests.
        QLineEdit *plate = f.consulta->box(2);
        plate->setFocus();
        QTest::keyClicks(plate, QStringLiteral("123"));
        QTest::mouseClick(f.control<QToolButton>("Command1(2)"), Qt::LeftButton); // focus leaves first: completed
        QCOMPARE(plate->text(), QStringLiteral("ABC 123"));
        // Only the end of the plate was typed, yet it completes to ABC 123 and lists its three
        // extracts from the highest number down.
        QCOMPARE(column(f.grid(), 0),
                 (QStringList { "208003414202400120011", "208003414202400120010", "208003414202400120009" }));
        QCOMPARE(f.grid()->item(0, 2)->text(), QStringLiteral("05/03/2024"));

        f.consulta->box(0)->setFocus();
        QTest::keyClicks(f.consulta->box(0), QStringLiteral("208003414202400120010"));
        QTest::mouseClick(f.control<QToolButton>("Command1(0)"), Qt::LeftButton);
        // An exact number search gives just that extract.
        QCOMPARE(column(f.grid(), 0), QStringList { "208003414202400120010" });
        QCOMPARE(f.grid()->horizontalHeaderItem(1)->text(), QStringLiteral("RAZON SOCIAL"));
    }

    void companyListLagsOneKeystroke()
    {
        Fixture f;
        QLineEdit *company = f.consulta->box(1);
        QListView *list = f.control<QListView>("List1");
        company->setFocus();
        // Keys go in as lower case; the names below are compared in their stored upper case.
        QTest::keyClick(company, 'c');
        QVERIFY(!list->isVisible()); // the first key finds an empty box
        QTest::keyClick(company, 'l');
        QVERIFY(list->isVisible());
        // After c and l, the list is filtered by the text before the last key, C, so both
        // companies beginning with C show and ALCALDIA does not.
        QCOMPARE(shownNames(list), (QStringList { "COLEGIO ANDINO", "CLUB O'HARA" }));
        QTest::keyClick(company, 'u');
        QCOMPARE(shownNames(list), QStringList { "CLUB O'HARA" }); // names beginning with "CL"
        QTest::keyClick(company, Qt::Key_Down);
        // Down moves focus into the open list; Return there copies the name into the box, hides
        // the list and runs the search.
        QCOMPARE(QApplication::focusWidget(), list);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(company->text(), QStringLiteral("CLUB O'HARA")); // an apostrophe is found, not an error
        QVERIFY(!list->isVisible());
        // CLUB O'HARA is the company of ...10 only.
        QCOMPARE(column(f.grid(), 0), QStringList { "208003414202400120010" });
        QCOMPARE(f.folder.prompter.count(), 0);

        company->setFocus();
        // Emptying the box hides the list again.
        company->clear();
        QVERIFY(!list->isVisible());
    }

    void driverSearchLooksAtTheFirstTwoDrivers()
    {
        Fixture f;
        QLineEdit *driver = f.consulta->box(3);
        QListView *list = f.control<QListView>("List2");
        driver->setFocus();
        QTest::keyClicks(driver, QStringLiteral("LUI"));
        QCOMPARE(shownNames(list), (QStringList { "LUIS PEREZ", "LUCIA" })); // names beginning with "LU"
        const QPoint first = list->visualRect(list->model()->index(0, 0)).center();
        // A click selects the first name, LUIS PEREZ, and the double click picks it and searches.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first);
        // Both extracts that have him in slot 1 or slot 2 are found, ...09 and ...11.
        QCOMPARE(column(f.grid(), 0), (QStringList { "208003414202400120009", "208003414202400120011" }));

        driver->clear();
        QTest::keyClicks(driver, QStringLiteral("MAR"));
        // The first row is made current directly, so Return picks MARIO whatever row the list
        // starts on.
        list->setCurrentIndex(list->model()->index(0, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(f.grid()->rowCount(), 0); // MARIO drives only as third driver
    }

    void arrowKeysMoveInTheOpenList()
    {
        Fixture f;
        QLineEdit *driver = f.consulta->box(3);
        QListView *list = f.control<QListView>("List2");
        driver->setFocus();
        QTest::keyClicks(driver, QStringLiteral("LUI"));
        QCOMPARE(shownNames(list), (QStringList { "LUIS PEREZ", "LUCIA" }));
        QTest::keyClick(driver, Qt::Key_Down); // into the list, on its first name
        QCOMPARE(QApplication::focusWidget(), list);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        // The second Down moves to LUCIA, the second name, and Return picks her. She drives no
        // extract, yet no message is expected either.
        QCOMPARE(driver->text(), QStringLiteral("LUCIA"));
        QVERIFY(!list->isVisible());
        QCOMPARE(f.folder.prompter.count(), 0);
    }

    void dateSearchAndBulkReset()
    {
        Fixture f;
        // Command1(4) searches by the date in dtfecha1, which opens on today. This gives the two
        // extracts made today, highest number first.
        QTest::mouseClick(f.control<QToolButton>("Command1(4)"), Qt::LeftButton);
        QCOMPARE(column(f.grid(), 0), (QStringList { "208003414202400120010", "208003414202400120009" }));

        QLineEdit *number = f.consulta->box(0);
        number->setFocus();
        auto *reset = f.control<QPushButton>("Command2");
        // Other text, a part of the code or a number, leaves the command hidden.
        QTest::keyClicks(number, QStringLiteral("comprobarlote"));
        QVERIFY(!reset->isVisible());
        number->clear();
        QTest::keyClicks(number, QStringLiteral("208003414202400120010"));
        QVERIFY(!reset->isVisible());
        number->clear();
        QTest::keyClicks(number, QStringLiteral("comprobarlotes")); // typed keys are upper-cased
        // Only the whole command word, upper-cased as it is typed, reveals the reset command.
        QVERIFY(reset->isVisible());
        QTest::mouseClick(reset, Qt::LeftButton);
        // Running it reports completion through the prompter and hides the command again.
        QCOMPARE(f.folder.prompter.lastText(), QStringLiteral("REGISTRO COMPLETADO"));
        QVERIFY(!reset->isVisible());

        f.control<QDateEdit>("dtfecha1")->setDate(f.today.addDays(-5));
        QTest::mouseClick(f.control<QToolButton>("Command1(4)"), Qt::LeftButton);
        // From five days back, the date search lists all four extracts, which were made between
        // three days ago and today.
        QCOMPARE(f.grid()->rowCount(), 4);
    }

    // The rows of a plate search differ only in their last digits: every digit must show.
    void valuesShowWholeAndEnterOpensARow()
    {
        // A fifth extract on the same plate adds a 13-digit cedula in driver slot 1 and an object
        // of 150 characters plus " ESCOLAR", both longer than default column widths would show.
        Fixture f;
        store::ExtractRecord longOne = extract(QStringLiteral("208003414202400120013"), QStringLiteral("ABC 123"), f.today,
                                               { "LUIS PEREZ" });
        longOne.conductores[0].cedula = QStringLiteral("1020304050607");
        longOne.objeto_ct = QStringLiteral("TRANSPORTE").leftJustified(150, u'X') + QStringLiteral(" ESCOLAR");
        QVERIFY(store::insertExtract(f.folder.session.database, longOne, nullptr));
        // True when column c is at least as wide as the pixel width of every cell's text in it,
        // measured with the grid's own font.
        auto shownWhole = [](QTableWidget *grid, int c) {
            for (int row = 0; row < grid->rowCount(); ++row) {
                const int needed = grid->fontMetrics().horizontalAdvance(grid->item(row, c)->text());
                if (grid->columnWidth(c) < needed)
                    return false;
            }
            return true;
        };
        for (int search = 0; search < 2; ++search) { // a second search keeps them whole
            f.consulta->box(2)->setText(QStringLiteral("ABC 123"));
            QTest::mouseClick(f.control<QToolButton>("Command1(2)"), Qt::LeftButton);
            QCOMPARE(f.grid()->rowCount(), 4);
            QVERIFY(shownWhole(f.grid(), 0));
            // Narrowing column 0 to 20 pixels makes the second search prove that the grid widens
            // it again.
            f.grid()->setColumnWidth(0, 20);
        }
        f.grid()->setColumnWidth(0, 400);

        // Enter on the current row opens it, as a click does.
        f.grid()->setFocus();
        f.grid()->setCurrentCell(0, 0);
        // The new extract has the highest number, so it is the top row.
        QCOMPARE(f.grid()->item(0, 0)->text(), QStringLiteral("208003414202400120013"));
        QTest::keyClick(f.grid(), Qt::Key_Return);
        auto *viewer = qobject_cast<screens::Impresion *>(f.window.findScreen(ui::ScreenId::Impresion));
        QVERIFY(viewer);
        QCOMPARE(viewer->findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("208003414202400120013"));
        // The viewer's driver grid must also show the long cedula whole in its first column.
        QVERIFY(shownWhole(viewer->findChild<QTableWidget *>(QStringLiteral("grid1")), 0));
        // The object with its kind of service, as stored.
        QCOMPARE(viewer->findChild<QLineEdit *>(QStringLiteral("Text1(1)"))->text(), longOne.objeto_ct);
    }

    void clickOpensTheViewerWithEveryField()
    {
        Fixture f;
        QTest::mouseClick(f.control<QToolButton>("Command1(2)"), Qt::LeftButton); // empty plate: no rows
        QCOMPARE(f.grid()->rowCount(), 0);
        QTest::mouseClick(f.grid()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!f.window.findScreen(ui::ScreenId::Impresion)); // nothing to open, nothing left behind

        f.consulta->box(2)->setText(QStringLiteral("ABC 123"));
        QTest::mouseClick(f.control<QToolButton>("Command1(2)"), Qt::LeftButton);
        // A click on any cell of the top row, here column 1, opens that extract, which is ...11 as
        // the highest number.
        QTest::mouseClick(f.grid()->viewport(), Qt::LeftButton, {}, f.grid()->visualItemRect(f.grid()->item(0, 1)).center());

        auto *viewer = qobject_cast<screens::Impresion *>(f.window.findScreen(ui::ScreenId::Impresion));
        QVERIFY(viewer);
        // The query screen goes away after the viewer opens, so the check is retried until it
        // holds instead of being read at once.
        QTRY_VERIFY(!f.window.findScreen(ui::ScreenId::Consulta));
        QCOMPARE(f.window.mdiArea()->activeSubWindow()->widget(), viewer);
        auto text = [viewer](const char *name) { return viewer->findChild<QLineEdit *>(QLatin1String(name))->text(); };
        QCOMPARE(viewer->findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("208003414202400120011"));
        QCOMPARE(text("Text2(2)"), QStringLiteral("0012"));
        QCOMPARE(text("Text1(1)"), QStringLiteral("TRANSPORTE DE PERSONAL EN UN VIAJE ESPECIAL ESCOLAR"));
        QCOMPARE(viewer->findChild<QPlainTextEdit *>(QStringLiteral("Text1(2)"))->toPlainText(), QStringLiteral("BOGOTA - TUNJA"));
        QCOMPARE(viewer->findChild<QDateEdit *>(QStringLiteral("dtfecha1"))->date(), QDate(2024, 3, 5));
        QCOMPARE(viewer->findChild<QDateEdit *>(QStringLiteral("dtfecha2"))->date(), QDate(2024, 4, 4));
        QVERIFY(viewer->findChild<QRadioButton *>(QStringLiteral("Option1(2)"))->isChecked());
        QCOMPARE(text("Text1(3)"), QStringLiteral("SOCIO"));
        QCOMPARE(text("Text2(0)"), QStringLiteral("900"));
        QCOMPARE(text("Text2(1)"), QStringLiteral("COLEGIO ANDINO"));
        QCOMPARE(text("Text2(3)"), QString()); // stored as null: loads as empty text
        // The vehicle fields come from the sample record, except the two this file sets, 12 and
        // TOP-1.
        const QStringList vehicle { "ABC 123", "2020", "CHEVROLET", "12", "TOP-1", "BUS" };
        for (int i = 0; i < 6; ++i)
            QCOMPARE(text(qPrintable(QStringLiteral("Text3(%1)").arg(i))), vehicle[i]);
        // Only the second driver slot is filled: it shows in the first row.
        auto *drivers = viewer->findChild<QTableWidget *>(QStringLiteral("grid1"));
        QCOMPARE(drivers->rowCount(), 1);
        QCOMPARE(drivers->item(0, 1)->text(), QStringLiteral("LUIS PEREZ"));
        QCOMPARE(drivers->horizontalHeaderItem(3)->text(), QStringLiteral("VIGENCIA"));
    }
};

QTEST_MAIN(TestConsulta)
#include "tst_consulta.moc"
