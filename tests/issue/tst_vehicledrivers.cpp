/*
 * Drives the Expedicion issue screen through an IssueDesk fixture: each test seeds vehicle, driver
 * or party records, opens the screen, types into named boxes and checks which boxes get filled,
 * where focus lands and which questions the desk's prompter recorded. The vehicle boxes Text3(0)
 * to Text3(6), the driver boxes Text4(0) to Text4(2) with the date box MaskEdBox1, the name lists
 * List1 and List2, and the drivers grid grid1 with its add and remove buttons Command1 and
 * Command3 are reached by object name. A prompter answer such as answerNo is queued before the key
 * that raises the question, and prompter().clear() separates the phases of one test.
 */
#include "issuedesk.h"

#include <QAbstractItemModel>
#include <QListView>
#include <QScrollBar>
#include <QToolButton>

using namespace zolb;
using namespace zolb::test;

namespace {

// Reads the seven vehicle boxes Text3(0) to Text3(6) in index order, so a test can compare a whole
// vehicle record with one list.
QStringList vehicleBoxes(QWidget *screen)
{
    QStringList texts;
    for (int i = 0; i < 7; ++i)
        texts << control(screen, QStringLiteral("Text3(%1)").arg(i))->text();
    return texts;
}

// Gives the content of a box, with a blank date box counting as empty, so date and text boxes can
// both be checked with isEmpty.
QString boxText(QWidget *screen, const QString &name)
{
    // The date branch is taken only when control<ui::MaskedDateEdit> yields a widget for the name;
    // any other box falls through to its line-edit text.
    if (auto *date = control<ui::MaskedDateEdit>(screen, name))
        return date->isBlank() ? QString() : date->maskedText();
    return control(screen, name)->text();
}

} // namespace

// Each test builds its own IssueDesk, so no records, prompter answers or recorded messages carry
// from one test to the next.
class TestVehicleDrivers : public QObject
{
    Q_OBJECT

private slots:
    // Both rows must find "ABC 123": the first only after upper-casing, the second from its digits
    // alone, while "XYZ 987" must not match either.
    void plateIsCompletedAndLookedUp_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("whole plate, lower case") << "abc 123";
        QTest::newRow("its digits") << "123";
    }
    void plateIsCompletedAndLookedUp()
    {
        IssueDesk desk;
        // A second vehicle is seeded so that a match on "123" has another record to be told apart
        // from.
        desk.addVehiculo(QStringLiteral("XYZ 987"), QStringLiteral("7"), dmyFromToday(60));
        desk.addVehiculo(QStringLiteral("ABC 123"), QStringLiteral("101"), dmyFromToday(30));
        screens::Expedicion *screen = desk.open();
        QFETCH(QString, typed);
        typeAndEnter(screen, QStringLiteral("Text3(0)"), typed);
        // The seven boxes in order: plate, year, make, internal number, the "TO-101" value, body
        // type and the date passed to addVehiculo.
        QCOMPARE(vehicleBoxes(screen), (QStringList { "ABC 123", "2020", "CHEVROLET", "101", "TO-101", "BUSETA", dmyFromToday(30) }));
        // A found vehicle sends focus on to the driver's cedula box.
        QCOMPARE(focusedName(), QStringLiteral("Text4(0)"));
        QCOMPARE(desk.prompter().count(), 0);
        // The hidden plate list now holds the last lookup's result only.
        control(screen, "Text3(0)")->setFocus(Qt::MouseFocusReason);
        const auto *plates = control<QListView>(screen, "List3");
        QCOMPARE(plates->model()->rowCount(), 1);
        QCOMPARE(plates->model()->index(0, 0).data().toString(), QStringLiteral("ABC 123"));
        // Giving focus back to the plate box leaves the list hidden even though its model holds a
        // row.
        QVERIFY(!plates->isVisible());
    }

    // The "no" answer is queued before Enter because the question is asked during the lookup;
    // declining keeps the typed plate and leaves the year, and so the rest of the record, empty.
    void unknownPlateAsksAndKeepsWhatWasTyped()
    {
        IssueDesk desk;
        desk.addVehiculo(QStringLiteral("ABC 123"), QStringLiteral("101"), dmyFromToday(30));
        screens::Expedicion *screen = desk.open();
        desk.prompter().answerNo();
        typeAndEnter(screen, QStringLiteral("Text3(0)"), QStringLiteral("999"));
        QCOMPARE(desk.prompter().texts(), QStringList { QStringLiteral("Nuevo Vehiculo, Desea Crearlo S/N") });
        QCOMPARE(control(screen, "Text3(0)")->text(), QStringLiteral("999"));
        QCOMPARE(control(screen, "Text3(1)")->text(), QString());
    }

    void internalNumberFindsThePlate()
    {
        IssueDesk desk;
        desk.addVehiculo(QStringLiteral("ABC 123"), QStringLiteral("101"), dmyFromToday(30));
        screens::Expedicion *screen = desk.open();
        typeAndEnter(screen, QStringLiteral("Text3(3)"), QString()); // left empty: nothing is looked up
        QCOMPARE(desk.prompter().count(), 0);
        // Enter on the empty box only advances focus to Text3(4), raising no question.
        QCOMPARE(focusedName(), QStringLiteral("Text3(4)"));
        typeAndEnter(screen, QStringLiteral("Text3(3)"), QStringLiteral("101"));
        // The internal number alone fills every vehicle box, the plate included, exactly as a
        // plate lookup does.
        QCOMPARE(vehicleBoxes(screen), (QStringList { "ABC 123", "2020", "CHEVROLET", "101", "TO-101", "BUSETA", dmyFromToday(30) }));
        QCOMPARE(focusedName(), QStringLiteral("Text4(0)"));
        QCOMPARE(desk.prompter().count(), 0);
    }

    // The rows place the expiry boundary: yesterday, today and a missing date all warn, and only a
    // date after today passes, so a stored date on or before today counts as expired.
    void expiredCardAndLicenceAreWarned_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("warned");
        QTest::newRow("yesterday") << dmyFromToday(-1) << true;
        QTest::newRow("today") << dmyFromToday(0) << true;
        QTest::newRow("tomorrow") << dmyFromToday(1) << false;
        QTest::newRow("no stored date") << QString() << true;
    }
    void expiredCardAndLicenceAreWarned()
    {
        QFETCH(QString, date);
        QFETCH(bool, warned);
        IssueDesk desk;
        // Vehicle and driver share one date, so each row checks both warnings against the same
        // boundary.
        desk.addVehiculo(QStringLiteral("ABC 123"), QStringLiteral("101"), date);
        desk.addConductor(QStringLiteral("7001"), QStringLiteral("JUAN RUIZ"), date);
        screens::Expedicion *screen = desk.open();

        QString focusAtWarning;
        // onNextMessage runs when the prompter shows its next message, so the focus name is
        // captured at the moment of the warning rather than after the whole lookup.
        desk.prompter().onNextMessage([&] { focusAtWarning = focusedName(); });
        typeAndEnter(screen, QStringLiteral("Text3(0)"), QStringLiteral("ABC 123"));
        QCOMPARE(desk.prompter().texts(), warned ? QStringList { "TARJETA DE OPERACION VENCIDA" } : QStringList());
        if (warned) {
            QCOMPARE(focusAtWarning, QStringLiteral("Text4(0)")); // after the focus has moved on
            // The vehicle warning is shown without an icon.
            QCOMPARE(desk.prompter().shown().last().icon, ui::MessageIcon::None);
        }
        QCOMPARE(control(screen, "Text3(1)")->text(), QStringLiteral("2020")); // the data stays

        // Clearing the prompter and the captured name keeps the vehicle phase's message out of the
        // driver phase's checks.
        desk.prompter().clear();
        focusAtWarning.clear();
        desk.prompter().onNextMessage([&] { focusAtWarning = focusedName(); });
        typeAndEnter(screen, QStringLiteral("Text4(0)"), QStringLiteral("7001"));
        QCOMPARE(desk.prompter().texts(), warned ? QStringList { "LICENCIA DE CONDUCTOR VENCIDA" } : QStringList());
        if (warned)
            QCOMPARE(focusAtWarning, QStringLiteral("Text4(1)")); // before the focus moves to "Agregar Registro"
        // With or without a warning the driver lookup ends on the add button with the name filled,
        // so the warning never holds back the data.
        QCOMPARE(focusedName(), QStringLiteral("Command1"));
        QCOMPARE(control(screen, "Text4(1)")->text(), QStringLiteral("JUAN RUIZ"));
    }

    // A found cedula fills name, licence and validity date and moves focus to the add button; an
    // unknown one, with "no" queued, asks whether to create the driver.
    void driverFoundByCedula()
    {
        IssueDesk desk;
        desk.addConductor(QStringLiteral("7001"), QStringLiteral("JUAN RUIZ"), dmyFromToday(100));
        screens::Expedicion *screen = desk.open();
        typeAndEnter(screen, QStringLiteral("Text4(0)"), QStringLiteral("7001"));
        QCOMPARE(control(screen, "Text4(1)")->text(), QStringLiteral("JUAN RUIZ"));
        // The licence expected is "LIC" followed by the cedula, as with "LIC2" for cedula "2" in
        // the next test.
        QCOMPARE(control(screen, "Text4(2)")->text(), QStringLiteral("LIC7001"));
        QCOMPARE(control<ui::MaskedDateEdit>(screen, "MaskEdBox1")->maskedText(), dmyFromToday(100));
        QCOMPARE(focusedName(), QStringLiteral("Command1"));
        QCOMPARE(desk.prompter().count(), 0);

        desk.prompter().answerNo();
        typeAndEnter(screen, QStringLiteral("Text4(0)"), QStringLiteral("5"));
        QCOMPARE(desk.prompter().texts(), QStringList { QStringLiteral("Nuevo Conductor, Desea Crearlo S/N") });
    }

    void driverNameListHasItsOwnRules()
    {
        IssueDesk desk;
        desk.addConductor(QStringLiteral("1"), QStringLiteral("JUAN RUIZ"), dmyFromToday(100));
        desk.addConductor(QStringLiteral("2"), QStringLiteral("JULIO DIAZ"), dmyFromToday(100));
        desk.addConductor(QStringLiteral("3"), QStringLiteral("PEDRO GIL"), dmyFromToday(100));
        screens::Expedicion *screen = desk.open();
        QLineEdit *name = control(screen, "Text4(1)");
        auto *list = control<QListWidget>(screen, "List2");
        name->setFocus(Qt::MouseFocusReason);

        // Each letter key searches with the box's text as it was before that key, upper-cased: "j"
        // searches an empty text and keeps the list hidden, "u" searches "J" and lists both J
        // names, "l" searches "JU".
        typeText(name, QStringLiteral("j"));
        QVERIFY(!list->isVisible());
        typeText(name, QStringLiteral("u"));
        QCOMPARE(listItems(list), (QStringList { "JUAN RUIZ", "JULIO DIAZ" }));
        QVERIFY(list->isVisible());
        typeText(name, QStringLiteral("l"));
        QCOMPARE(listItems(list), (QStringList { "JUAN RUIZ", "JULIO DIAZ" })); // with "JU"
        // A search without names leaves the last list on screen.
        typeText(name, QStringLiteral("xz"));
        QCOMPARE(listItems(list), (QStringList { "JULIO DIAZ" })); // "JUL"
        QVERIFY(list->isVisible());
        // The z and q keys search texts that start with "JULX", which match no name, so the list
        // keeps JULIO DIAZ.
        typeText(name, QStringLiteral("q"));                       // "JULX" finds none
        QCOMPARE(listItems(list), (QStringList { "JULIO DIAZ" }));
        QVERIFY(list->isVisible());
        // Enter searches too.
        name->clear();
        typeText(name, QStringLiteral("p"));
        // Return searches with the whole text "P", unlike a letter key, and after the screen
        // settles focus moves on to the licence box.
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(listItems(list), QStringList { "PEDRO GIL" });
        settle();
        QCOMPARE(focusedName(), QStringLiteral("Text4(2)"));

        // Any letter in the list picks the highlighted name.
        name->setFocus();
        name->clear();
        // "ju" then "x" leaves "JUX" in the box, but the x searched "JU", so both J names are
        // listed.
        typeText(name, QStringLiteral("ju"));
        typeText(name, QStringLiteral("x"));
        // Down in the name box hands focus to the open list; the next Down moves the highlight
        // from the first row to JULIO DIAZ.
        QTest::keyClick(name, Qt::Key_Down);
        QCOMPARE(focused(), list);
        QTest::keyClick(list, Qt::Key_Down);
        // A letter pressed in the list picks the highlighted driver: cedula, name and licence are
        // filled, the list hides and focus goes to the add button.
        QTest::keyClick(list, Qt::Key_A);
        settle();
        QCOMPARE(control(screen, "Text4(0)")->text(), QStringLiteral("2"));
        QCOMPARE(name->text(), QStringLiteral("JULIO DIAZ"));
        QCOMPARE(control(screen, "Text4(2)")->text(), QStringLiteral("LIC2"));
        QVERIFY(!list->isVisible());
        QCOMPARE(focusedName(), QStringLiteral("Command1"));
        // An emptied box hides the list.
        name->setFocus();
        // The x searches the picked name "JULIO DIAZ" and shows the list; after clearing, the p
        // searches an empty text and hides it.
        typeText(name, QStringLiteral("x"));
        QVERIFY(list->isVisible());
        name->clear();
        typeText(name, QStringLiteral("p"));
        QVERIFY(!list->isVisible());
    }

    // Row 0 of the grid is a header, so in this test rowCount is driverCount plus one.
    void gridTakesThreeDriversAtMost()
    {
        IssueDesk desk;
        desk.addConductor(QStringLiteral("7001"), QStringLiteral("JUAN RUIZ"), dmyFromToday(100));
        screens::Expedicion *screen = desk.open();
        auto *grid = control<screens::DriversGrid>(screen, "grid1");
        auto *add = control<QToolButton>(screen, "Command1");
        auto *remove = control<QToolButton>(screen, "Command3");
        QCOMPARE(add->toolTip(), QStringLiteral("Agregar Registro"));
        QCOMPARE(remove->toolTip(), QStringLiteral("Eliminar Registro"));

        QTest::mouseClick(remove, Qt::LeftButton); // header alone: nothing to remove
        QCOMPARE(grid->rowCount(), 1);

        typeAndEnter(screen, QStringLiteral("Text4(0)"), QStringLiteral("7001"));
        // After a found driver focus rests on the add button, so Return there adds the boxes'
        // contents as row 1.
        QCOMPARE(focused(), add);
        QTest::keyClick(add, Qt::Key_Return);
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE((QStringList { grid->cell(0, 0), grid->cell(0, 1), grid->cell(0, 2), grid->cell(0, 3) }),
                 (QStringList { "CEDULA", "NOMBRE", "LICENCIA", "VIGENCIA" }));
        const screens::DriverRow juan { "7001", "JUAN RUIZ", "LIC7001", dmyFromToday(100) };
        QCOMPARE(grid->driver(1), juan);
        QCOMPARE(control(screen, "Text4(0)")->text(), QStringLiteral("7001")); // the boxes keep their content

        // Three more clicks bring only two new rows: the grid stops at three drivers and the extra
        // click is refused without a message.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(grid->rowCount(), 4);
        QCOMPARE(grid->driverCount(), 3);
        QCOMPARE(grid->drivers(), (QList<screens::DriverRow> { juan, juan, juan }));
        QCOMPARE(desk.prompter().count(), 0); // the fourth press is ignored silently

        // Each remove takes one driver away; of the three removes that follow, the third finds
        // only the header, which stays.
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(grid->driverCount(), 2);
        QTest::mouseClick(remove, Qt::LeftButton);
        QTest::mouseClick(remove, Qt::LeftButton);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->cell(0, 1), QStringLiteral("NOMBRE"));

        // Empty boxes give an empty row, as the operator asked.
        control(screen, "Text4(0)")->clear();
        control(screen, "Text4(1)")->clear();
        control(screen, "Text4(2)")->clear();
        control<ui::MaskedDateEdit>(screen, "MaskEdBox1")->clearDate();
        QTest::mouseClick(add, Qt::LeftButton);
        // The cleared date box gives its empty mask to the grid rather than an empty string, while
        // the three text columns stay empty.
        QCOMPARE(grid->driver(1), (screens::DriverRow { "", "", "", "__/__/____" }));
    }

    // Three drivers, the longest names included, are seen at once on the screen as it opens.
    void threeDriversShowWithoutScrolling()
    {
        IssueDesk desk;
        // The middle cedula and the second name are the longest of the three, so they set the
        // widest row.
        const QStringList cedulas { "7001", "123456789012345", "7003" };
        desk.addConductor(cedulas.at(0), QStringLiteral("JUAN RUIZ"), dmyFromToday(100));
        desk.addConductor(cedulas.at(1), QStringLiteral("MARIA FERNANDA DE LOS RIOS PAZ"), dmyFromToday(100));
        desk.addConductor(cedulas.at(2), QStringLiteral("ANA"), dmyFromToday(100));
        screens::Expedicion *screen = desk.open();
        QVERIFY(screen->parentWidget()->isMaximized());
        auto *grid = control<screens::DriversGrid>(screen, "grid1");
        // Each pass clears the cedula box before typing, looks the driver up and adds it with
        // Command1.
        for (const QString &cedula : cedulas) {
            control(screen, QStringLiteral("Text4(0)"))->clear();
            typeAndEnter(screen, QStringLiteral("Text4(0)"), cedula);
            QTest::mouseClick(control<QToolButton>(screen, "Command1"), Qt::LeftButton);
            settle();
        }
        QCOMPARE(grid->driverCount(), 3);
        QVERIFY(grid->isVisible());
        QVERIFY(!grid->verticalScrollBar()->isVisible());
        QCOMPARE(grid->verticalScrollBar()->maximum(), 0);
        const QRect viewport = grid->viewport()->rect();
        // r runs to kMaxDrivers inclusive because row 0 is the header, so the header and every
        // possible driver row must lie inside the viewport.
        for (int r = 0; r <= screens::DriversGrid::kMaxDrivers; ++r) {
            for (int c = 0; c < screens::DriversGrid::kColumns; ++c) {
                const QRect cell = grid->visualRect(grid->model()->index(r, c));
                QVERIFY2(viewport.contains(cell), qPrintable(QStringLiteral("row %1, column %2").arg(r).arg(c)));
            }
        }
        // The grid keeps its room when the drivers are removed and added again.
        const int height = grid->height();
        // One remove and one add, the add reusing the boxes still filled by the last lookup, put
        // the third driver back.
        QTest::mouseClick(control<QToolButton>(screen, "Command3"), Qt::LeftButton);
        QTest::mouseClick(control<QToolButton>(screen, "Command1"), Qt::LeftButton);
        settle();
        QCOMPARE(grid->height(), height);
        QVERIFY(!grid->verticalScrollBar()->isVisible());
    }

    // Each row names a key box, a value that finds a record, the question an unknown value raises
    // and the boxes that record filled.
    void unknownKeyEmptiesTheBoxesOfTheRecordFoundBefore_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("emptied");
        QTest::newRow("NIT") << "Text2(0)" << "800" << "Nuevo Cliente, Desea Crearlo S/N"
                             << QStringList { "Text2(1)", "Text2(2)", "Text2(3)", "Text2(4)", "Text2(5)", "Text2(6)" };
        QTest::newRow("plate") << "Text3(0)" << "ABC 123" << "Nuevo Vehiculo, Desea Crearlo S/N"
                               << QStringList { "Text3(1)", "Text3(2)", "Text3(3)", "Text3(4)", "Text3(5)", "Text3(6)" };
        QTest::newRow("internal number") << "Text3(3)" << "101" << "Nuevo Vehiculo, Desea Crearlo S/N"
                                         << QStringList { "Text3(0)", "Text3(1)", "Text3(2)", "Text3(4)", "Text3(5)", "Text3(6)" };
        QTest::newRow("cedula") << "Text4(0)" << "7001" << "Nuevo Conductor, Desea Crearlo S/N"
                                << QStringList { "Text4(1)", "Text4(2)", "MaskEdBox1" };
    }
    void unknownKeyEmptiesTheBoxesOfTheRecordFoundBefore()
    {
        QFETCH(QString, key);
        QFETCH(QString, found);
        QFETCH(QString, question);
        QFETCH(QStringList, emptied);
        IssueDesk desk;
        desk.addContratante(QStringLiteral("800"), QStringLiteral("COLEGIO ANDES"));
        desk.addVehiculo(QStringLiteral("ABC 123"), QStringLiteral("101"), dmyFromToday(30));
        desk.addConductor(QStringLiteral("7001"), QStringLiteral("JUAN RUIZ"), dmyFromToday(100));
        screens::Expedicion *screen = desk.open();
        typeAndEnter(screen, key, found);
        for (const QString &box : emptied) {
            // The first lookup must fill every box it will later empty; the year box Text3(1) is
            // left out of this check when the key is the internal number.
            if (box != QLatin1String("Text3(1)") || key != QLatin1String("Text3(3)"))
                QVERIFY2(!boxText(screen, box).isEmpty(), qPrintable(box));
        }

        desk.prompter().clear();
        desk.prompter().answerNo();
        // The key box is cleared first so that "999" replaces the found value.
        control(screen, key)->clear();
        typeAndEnter(screen, key, QStringLiteral("999"));
        QCOMPARE(desk.prompter().texts(), QStringList { question });
        QCOMPARE(control(screen, key)->text(), QStringLiteral("999"));
        // After the declined question every box the old record filled is empty, the date box
        // included through boxText, while the key keeps "999".
        for (const QString &box : emptied)
            QVERIFY2(boxText(screen, box).isEmpty(), qPrintable(box + QStringLiteral(" still holds ") + boxText(screen, box)));
    }

    // In both rows the last typed letter is not searched: "jul" lists the names matching "JU" and
    // "coa" those matching "CO".
    void tabOnlyMovesOn_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("driver name") << "Text4(1)" << "List2" << "Text4(0)" << "jul" << QStringList { "JUAN RUIZ", "JULIO DIAZ" };
        QTest::newRow("party name") << "Text2(1)" << "List1" << "Text2(0)" << "coa"
                                    << QStringList { "COLEGIO ANDES", "COLEGIO ARAUCA" };
    }
    void tabOnlyMovesOn()
    {
        QFETCH(QString, box);
        QFETCH(QString, list);
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        IssueDesk desk;
        desk.addConductor(QStringLiteral("1"), QStringLiteral("JUAN RUIZ"), dmyFromToday(100));
        desk.addConductor(QStringLiteral("2"), QStringLiteral("JULIO DIAZ"), dmyFromToday(100));
        desk.addContratante(QStringLiteral("801"), QStringLiteral("COLEGIO ANDES"));
        desk.addContratante(QStringLiteral("802"), QStringLiteral("COLEGIO ARAUCA"));
        screens::Expedicion *screen = desk.open();
        QLineEdit *name = control(screen, box);
        auto *names = control<QListWidget>(screen, list);
        name->setFocus(Qt::MouseFocusReason);
        typeText(name, typed);
        QCOMPARE(listItems(names), listed); // searched with the text before the last key
        // Tab in the box searches nothing more.
        QTest::keyClick(name, Qt::Key_Tab);
        settle();
        QCOMPARE(listItems(names), listed);
        QVERIFY(focused() != name);

        // Tab in the open list picks nothing.
        name->setFocus(Qt::MouseFocusReason);
        // Down moves focus into the open list and the second Down highlights a row, but Tab must
        // not pick it: the key box stays empty and the name box keeps the typed text upper-cased.
        QTest::keyClick(name, Qt::Key_Down);
        QCOMPARE(focused(), names);
        QTest::keyClick(names, Qt::Key_Down);
        QTest::keyClick(names, Qt::Key_Tab);
        settle();
        QCOMPARE(control(screen, key)->text(), QString());
        QCOMPARE(name->text(), typed.toUpper());
        QVERIFY(focused() != names);
        QCOMPARE(desk.prompter().count(), 0);
    }

    // The grid is filled straight through QTableWidget, and writeDriversHeader then makes row 0
    // the header, leaving rows 1 and 2 as drivers.
    void viewerCanFillTheGridAndWriteTheDriversHeader()
    {
        IssueDesk desk;
        screens::Expedicion *screen = desk.open();
        auto *grid = qobject_cast<QTableWidget *>(screen->findChild<QWidget *>(QStringLiteral("grid1")));
        QVERIFY(grid);
        grid->setRowCount(3);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                grid->setItem(r, c, new QTableWidgetItem(QStringLiteral("%1.%2").arg(r).arg(c)));
        screen->writeDriversHeader();
        QCOMPARE(screen->grid()->driverCount(), 2);
        QCOMPARE(screen->grid()->driver(2).licencia, QStringLiteral("2.2"));
        QCOMPARE(screen->grid()->cell(0, 3), QStringLiteral("VIGENCIA"));
        // Column 1 is 4500/1440 of an inch wide in logical pixels: at 96 dpi that is 4500 * 96 /
        // 1440 = 300 pixels.
        QCOMPARE(grid->columnWidth(1), qRound(4500 * grid->logicalDpiX() / 1440.0));
    }
};

QTEST_MAIN(TestVehicleDrivers)
#include "tst_vehicledrivers.moc"
