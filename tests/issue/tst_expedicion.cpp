/*
 * Drives the extract-issuing screen through an IssueDesk fixture and checks what a user would see:
 * its opening state, field limits, Enter navigation, contracting-party lookup by NIT or by name,
 * the responsible frame, focus on activation, and closing. Each slot builds a fresh desk, seeds
 * contracting parties or the counter where needed, opens the screen and reads its widgets by
 * object name. The assertions rebuild the expected extract number from fixed parts plus the
 * current year, so the tests keep passing from one year to the next. Prompts are collected by the
 * desk's scripted prompter, so a test can count them, read their texts or answer them.
 */
#include "issuedesk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>

using namespace zolb;
using namespace zolb::test;

namespace {

// Four-digit current year, read again in each call, which the screen uses as its default contract
// year and inside the extract number.
QString yearNow()
{
    return QString::number(QDate::currentDate().year());
}

} // namespace

// Each private slot is one test case; none shares state with another because each builds its own
// IssueDesk.
class TestExpedicion : public QObject
{
    Q_OBJECT

private slots:
    void toolbarOpensTheScreenInItsLoadState()
    {
        IssueDesk desk;
        // The stored counter is "0006"; the screen shows the next consecutive, so "0007" is
        // expected below.
        desk.setCounter(QStringLiteral("0006"));
        // Toolbar position 2 must open the Expedicion screen maximized in its own MDI subwindow.
        desk.window.pressToolbarPosition(2);
        settle();
        screens::Expedicion *screen = desk.issue();
        QVERIFY(screen);
        QCOMPARE(desk.window.mdiArea()->activeSubWindow()->windowTitle(), QStringLiteral("EXPEDICION ZOLB"));
        QVERIFY(desk.window.mdiArea()->activeSubWindow()->isMaximized());

        // Focus starts in the multi-line route box, not in the first line edit.
        QCOMPARE(focusedName(), QStringLiteral("Text1(2)"));
        const QDate today = QDate::currentDate();
        QCOMPARE(control<QDateEdit>(screen, "dtfecha1")->date(), today);
        // The second date defaults to thirty days after the first.
        QCOMPARE(control<QDateEdit>(screen, "dtfecha2")->date(), today.addDays(30));
        QCOMPARE(control(screen, "Text4(3)")->text(), yearNow());
        QVERIFY(control<QRadioButton>(screen, "Option1(3)")->isChecked());
        QCOMPARE(control<QRadioButton>(screen, "Option1(3)")->text(), QStringLiteral("Ninguno"));
        QCOMPARE(control(screen, "Text1(1)")->text(), QStringLiteral("TRANSPORTE DE PERSONAL EN UN VIAJE ESPECIAL"));
        QCOMPARE(control<QComboBox>(screen, "Combo1")->currentText(), QStringLiteral("TURISTICO"));
        QVERIFY(!control<QGroupBox>(screen, "Frame1")->isVisible());
        QVERIFY(!control<QListWidget>(screen, "List1")->isVisible());

        // One header row without captions until the first driver is added.
        auto *grid = control<screens::DriversGrid>(screen, "grid1");
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->columnCount(), 4);
        QCOMPARE(grid->cell(0, 0), QString());

        // Stored counter "0006" plus one gives "0007", shown read-only.
        QCOMPARE(control(screen, "Text1(0)")->text(), QStringLiteral("0007"));
        QVERIFY(control(screen, "Text1(0)")->isReadOnly());
        // office 208, resolution 0034, year 14, contract year, contract "0000", consecutive 0007
        const QString number = QStringLiteral("208003414") + yearNow() + QStringLiteral("0000") + QStringLiteral("0007");
        // Nine fixed digits, then the four-digit year, the four-digit contract and the four-digit
        // consecutive: 9 + 4 + 4 + 4 = 21 characters.
        QCOMPARE(control<QLabel>(screen, "Label2")->text(), number);
        QCOMPARE(screen->contractNumber(), QStringLiteral("0000"));
        // A desk with company data opens without any prompt.
        QCOMPARE(desk.prompter().count(), 0);
    }

    void controlsHaveTheirLimitsAndEnterWalksTheTabOrder()
    {
        IssueDesk desk;
        screens::Expedicion *screen = desk.open();
        // Maps each line edit's object name to its expected maxLength; the loop reports the
        // offending name through QVERIFY2.
        const QMap<QString, int> limits { { "Text1(1)", 150 }, { "Text1(3)", 30 }, { "Text4(3)", 4 }, { "Text2(0)", 15 },
                                          { "Text2(1)", 50 },  { "Text2(3)", 30 }, { "Text2(6)", 20 }, { "Text3(0)", 8 },
                                          { "Text3(4)", 20 },  { "Text4(0)", 15 }, { "Text4(1)", 30 }, { "Text4(2)", 15 } };
        for (auto it = limits.begin(); it != limits.end(); ++it)
            QVERIFY2(control(screen, it.key())->maxLength() == it.value(), qPrintable(it.key()));
        // Text3(4) and Text4(2) appear in both lists: they have a length limit and are still
        // read-only.
        for (const char *locked : { "Text2(2)", "Text3(1)", "Text3(2)", "Text3(4)", "Text3(5)", "Text3(6)", "Text4(2)" })
            QVERIFY2(control(screen, locked)->isReadOnly(), locked);

        // The route is multi-line and limited too.
        auto *route = control<QPlainTextEdit>(screen, "Text1(2)");
        // Setting 400 characters directly, not by typing, must still be cut to 320, so the limit
        // applies to programmatic text as well.
        route->setPlainText(QString(400, QLatin1Char('X')));
        QCOMPARE(route->toPlainText().size(), 320);

        // Lower case becomes upper case; Enter moves on in tab order.
        typeAndEnter(screen, QStringLiteral("Text1(3)"), QStringLiteral("peña"));
        QCOMPARE(control(screen, "Text1(3)")->text(), QStringLiteral("PEÑA"));
        QCOMPARE(focusedName(), QStringLiteral("Text2(0)"));
        // Enter on an empty Text3(3) goes to Text3(4), and the next two Enters show that read-only
        // boxes are not skipped in the walk.
        typeAndEnter(screen, QStringLiteral("Text3(3)"), QString());
        QCOMPARE(focusedName(), QStringLiteral("Text3(4)"));
        QTest::keyClick(focused(), Qt::Key_Return);
        settle();
        QCOMPARE(focusedName(), QStringLiteral("Text3(5)"));
        QTest::keyClick(focused(), Qt::Key_Return);
        settle();
        QCOMPARE(focusedName(), QStringLiteral("Text4(0)"));
        QCOMPARE(desk.prompter().count(), 0); // empty boxes look nothing up
    }

    void missingCompanyIsReportedAtEveryRecomputation()
    {
        // With false the screen opens and asks for the company information, which is the first
        // prompt expected below.
        IssueDesk desk(false);
        screens::Expedicion *screen = desk.open();
        QCOMPARE(desk.prompter().texts(), QStringList { QStringLiteral("Debe Registrar Informacion de la Empresa") });
        QCOMPARE(control<QLabel>(screen, "Label2")->text(), QString());
        typeAndEnter(screen, QStringLiteral("Text4(3)"), QStringLiteral("5"));
        // The year change recomputes the number and prompts again, so the count goes from one to
        // two while the number stays empty.
        QCOMPARE(desk.prompter().count(), 2);
        QCOMPARE(control<QLabel>(screen, "Label2")->text(), QString());
    }

    void contractYearChangesTheNumberWhenLeft()
    {
        IssueDesk desk;
        screens::Expedicion *screen = desk.open();
        QLineEdit *year = control(screen, "Text4(3)");
        year->setFocus(Qt::MouseFocusReason);
        year->selectAll();
        // Typing alone must not recompute; the number still holds the current year until Enter
        // leaves the box.
        typeText(year, QStringLiteral("2025"));
        settle();
        QVERIFY(control<QLabel>(screen, "Label2")->text().contains(yearNow())); // not before it is left
        QTest::keyClick(year, Qt::Key_Return);
        settle();
        // Without setCounter the consecutive starts at "0001", and the contract is still "0000".
        QCOMPARE(control<QLabel>(screen, "Label2")->text(), QStringLiteral("2080034142025") + QStringLiteral("00000001"));
    }

    void nitFoundFillsTheContractingParty()
    {
        IssueDesk desk;
        // Only NIT, name and contract are given here; the representative, id, address and phone
        // asserted below are not passed, so they come from the desk's own seeding.
        desk.addContratante(QStringLiteral("800100"), QStringLiteral("COLEGIO SAN JOSE"), QStringLiteral("0012"));
        screens::Expedicion *screen = desk.open();
        typeAndEnter(screen, QStringLiteral("Text2(0)"), QStringLiteral("800100"));
        QCOMPARE(control(screen, "Text2(1)")->text(), QStringLiteral("COLEGIO SAN JOSE"));
        QCOMPARE(control(screen, "Text2(2)")->text(), QStringLiteral("0012"));
        QCOMPARE(control(screen, "Text2(3)")->text(), QStringLiteral("ANA PEREZ"));
        QCOMPARE(control(screen, "Text2(4)")->text(), QStringLiteral("52000111"));
        QCOMPARE(control(screen, "Text2(5)")->text(), QStringLiteral("CALLE 1"));
        QCOMPARE(control(screen, "Text2(6)")->text(), QStringLiteral("3001234"));
        // The found party's contract becomes the screen's contract and goes into the number:
        // "0012" followed by consecutive "0001".
        QCOMPARE(screen->contractNumber(), QStringLiteral("0012"));
        QCOMPARE(control<QLabel>(screen, "Label2")->text(), QStringLiteral("208003414") + yearNow() + QStringLiteral("00120001"));
        // A found NIT moves focus past the whole party block to Text3(0).
        QCOMPARE(focusedName(), QStringLiteral("Text3(0)"));
        QCOMPARE(desk.prompter().count(), 0);
    }

    void nitNotFoundAskedAndNoEmptiesTheParty()
    {
        IssueDesk desk;
        // Added without a contract argument; the test only uses the number this NIT produces, not
        // its contract.
        desk.addContratante(QStringLiteral("800100"), QStringLiteral("COLEGIO SAN JOSE"));
        screens::Expedicion *screen = desk.open();
        typeAndEnter(screen, QStringLiteral("Text2(0)"), QStringLiteral("800100"));
        const QString number = control<QLabel>(screen, "Label2")->text();

        QLineEdit *nit = control(screen, "Text2(0)");
        nit->clear();
        // The No answer is queued before Enter, because the question is asked while the NIT box is
        // being left.
        desk.prompter().answerNo();
        typeAndEnter(screen, QStringLiteral("Text2(0)"), QStringLiteral("999"));
        QCOMPARE(desk.prompter().lastText(), QStringLiteral("Nuevo Cliente, Desea Crearlo S/N"));
        // The new-client prompt is a question without an icon, unlike the plain notices.
        QCOMPARE(desk.prompter().shown().last().kind, ScriptedPrompter::Kind::Question);
        QCOMPARE(desk.prompter().shown().last().icon, ui::MessageIcon::None);
        QCOMPARE(nit->text(), QStringLiteral("999"));
        // Nothing of the party found before stays beside the new NIT; the number loses its contract.
        QCOMPARE(control(screen, "Text2(1)")->text(), QString());
        QCOMPARE(control(screen, "Text2(2)")->text(), QString());
        // The first 13 characters are 9 fixed digits plus the 4-digit year, so replace(13, 4, ...)
        // swaps only the contract part for "0000" and keeps the consecutive.
        QCOMPARE(control<QLabel>(screen, "Label2")->text(), QString(number).replace(13, 4, QStringLiteral("0000")));
        // Answering No opens no other subwindow.
        QCOMPARE(desk.window.mdiArea()->subWindowList().size(), 1);
    }

    void nameListLagsOneKeystroke()
    {
        IssueDesk desk;
        // Three of the four names start with "A" and two of those with "AL", so each keystroke
        // narrows the list in a way the test can see.
        desk.addContratante(QStringLiteral("1"), QStringLiteral("ALFA LTDA"), QStringLiteral("0001"));
        desk.addContratante(QStringLiteral("2"), QStringLiteral("BETA SAS"), QStringLiteral("0002"));
        desk.addContratante(QStringLiteral("3"), QStringLiteral("ALBA Y CIA"), QStringLiteral("0003"));
        desk.addContratante(QStringLiteral("4"), QStringLiteral("AZUL"), QStringLiteral("0004"));
        screens::Expedicion *screen = desk.open();
        QLineEdit *name = control(screen, "Text2(1)");
        auto *list = control<QListWidget>(screen, "List1");
        name->setFocus(Qt::MouseFocusReason);

        // After the first key the list is still hidden: filtering uses the text as it was before
        // the key, which is empty here.
        typeText(name, QStringLiteral("a"));
        QVERIFY(!list->isVisible());
        typeText(name, QStringLiteral("l"));
        QVERIFY(list->isVisible());
        QCOMPARE(listItems(list), (QStringList { "ALFA LTDA", "ALBA Y CIA", "AZUL" })); // names beginning with "A"
        // Typed lower case appears upper case, yet the list reflects "AL", the text before "b".
        typeText(name, QStringLiteral("b"));
        QCOMPARE(name->text(), QStringLiteral("ALB"));
        QCOMPARE(listItems(list), (QStringList { "ALFA LTDA", "ALBA Y CIA" })); // with "AL"
        typeText(name, QStringLiteral("x"));
        QCOMPARE(listItems(list), QStringList { "ALBA Y CIA" });
        typeText(name, QStringLiteral("y")); // nothing begins with "ALBX": the list goes
        QVERIFY(!list->isVisible());

        // Down arrow goes into the list, Enter picks the highlighted name.
        name->clear();
        // The lagging filter matched "A" at this point, so the list again holds ALFA LTDA, ALBA Y
        // CIA and AZUL in that order.
        typeText(name, QStringLiteral("al"));
        // Down in the name box moves focus into the list instead of moving the cursor.
        QTest::keyClick(name, Qt::Key_Down);
        QCOMPARE(focused(), list);
        QTest::keyClick(list, Qt::Key_Down);
        // After the second Down the test expects the second name, ALBA Y CIA, to be picked by
        // Return and its NIT "3" and contract "0003" to be filled.
        QTest::keyClick(list, Qt::Key_Return);
        settle();
        QCOMPARE(control(screen, "Text2(0)")->text(), QStringLiteral("3"));
        QCOMPARE(name->text(), QStringLiteral("ALBA Y CIA"));
        QCOMPARE(control(screen, "Text2(2)")->text(), QStringLiteral("0003"));
        QCOMPARE(control(screen, "Text2(3)")->text(), QStringLiteral("ANA PEREZ"));
        QVERIFY(!list->isVisible());
        QCOMPARE(focusedName(), QStringLiteral("Text3(0)"));
        // The number ends in the picked contract "0003" and consecutive "0001".
        QVERIFY(control<QLabel>(screen, "Label2")->text().endsWith(QStringLiteral("00030001")));
        QCOMPARE(desk.prompter().count(), 0);
    }

    void doubleClickInTheNameListPicks()
    {
        IssueDesk desk;
        desk.addContratante(QStringLiteral("77"), QStringLiteral("ÑANDU TOURS"), QStringLiteral("0009"));
        screens::Expedicion *screen = desk.open();
        QLineEdit *name = control(screen, "Text2(1)");
        name->setFocus(Qt::MouseFocusReason);
        // Lower-case "ña" must match a name stored with upper-case "Ñ", so the upper-casing covers
        // accented letters.
        typeText(name, QStringLiteral("ña"));
        auto *list = control<QListWidget>(screen, "List1");
        QCOMPARE(listItems(list), QStringList { "ÑANDU TOURS" });
        const QRect rect = list->visualItemRect(list->item(0));
        // A single click only selects; the double click that follows is what picks the name and
        // fills the party.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        settle();
        QCOMPARE(control(screen, "Text2(0)")->text(), QStringLiteral("77"));
        QCOMPARE(control(screen, "Text2(2)")->text(), QStringLiteral("0009"));
        QVERIFY(!list->isVisible());
        QCOMPARE(focusedName(), QStringLiteral("Text3(0)"));

        // Enter in the box leaves the list as it is; an emptied box hides it.
        name->clear();
        typeText(name, QStringLiteral("ñx"));
        QVERIFY(list->isVisible());
        // Return in the name box does not pick and does not hide the list.
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(list->isVisible());
        name->setFocus();
        name->clear();
        // Only a key on an already emptied box hides the list; clearing the text alone is not
        // checked to do so.
        QTest::keyClick(name, Qt::Key_Backspace);
        QVERIFY(!list->isVisible());
    }

    void responsibleFrameFollowsTheCheckBox()
    {
        IssueDesk desk;
        screens::Expedicion *screen = desk.open();
        auto *check = control<QCheckBox>(screen, "Check1");
        auto *frame = control<QGroupBox>(screen, "Frame1");
        QCOMPARE(check->text(), QStringLiteral("Modifica Responsable"));
        QCOMPARE(frame->title(), QStringLiteral("Responsable Contratante"));
        // The click lands five pixels from the left edge at half height, on the check indicator,
        // and each click toggles the frame's visibility.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
        QVERIFY(frame->isVisible());
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
        QVERIFY(!frame->isVisible());
        // Checked in code so that Terminar is seen to reset both the check box and the frame.
        check->setChecked(true);
        auto *terminar = control<QPushButton>(screen, "Command2");
        QCOMPARE(terminar->text(), QStringLiteral("Terminar"));
        QTest::mouseClick(terminar, Qt::LeftButton);
        QVERIFY(!frame->isVisible());
        QVERIFY(!check->isChecked());
    }

    void activationPutsTheFocusInTheRoute()
    {
        IssueDesk desk;
        // Registers a plain line edit named "otra" as the Consulta screen so that focus
        // demonstrably leaves the Expedicion screen.
        desk.window.registerScreen(ui::ScreenId::Consulta, [](ui::Session &) {
            auto *other = new QLineEdit;
            other->setObjectName(QStringLiteral("otra"));
            return other;
        });
        screens::Expedicion *screen = desk.open();
        // Focus is put elsewhere first, so returning proves that activation moves it back to the
        // route and does not restore Text3(4).
        control(screen, "Text3(4)")->setFocus(Qt::MouseFocusReason);
        desk.window.showScreen(ui::ScreenId::Consulta);
        settle();
        QCOMPARE(focusedName(), QStringLiteral("otra"));
        desk.window.showScreen(ui::ScreenId::Expedicion);
        settle();
        QCOMPARE(focusedName(), QStringLiteral("Text1(2)"));
    }

    void modificationKeepsTheHandedOverNumberUntilClosed()
    {
        IssueDesk desk;
        desk.addContratante(QStringLiteral("800100"), QStringLiteral("COLEGIO SAN JOSE"), QStringLiteral("0012"));
        screens::Expedicion *screen = desk.open();
        store::ExtractRecord stored;
        stored.nzolb = QStringLiteral("208003414202400050003");
        // Handing the record over for modification makes the screen show the record's number
        // instead of computing one.
        screen->takeExtract(stored, screens::Expedicion::Handing::Modification);
        QVERIFY(screen->isModifying());
        QCOMPARE(control<QLabel>(screen, "Label2")->text(), QStringLiteral("208003414202400050003"));
        typeAndEnter(screen, QStringLiteral("Text2(0)"), QStringLiteral("800100"));
        typeAndEnter(screen, QStringLiteral("Text4(3)"), QStringLiteral("9"));
        // Neither a NIT with contract "0012" nor a new contract year changes the handed-over
        // number while modifying.
        QCOMPARE(control<QLabel>(screen, "Label2")->text(), QStringLiteral("208003414202400050003"));

        // Closed without saving: the next opening issues a new extract.
        QTest::mouseClick(control<QPushButton>(screen, "Command4"), Qt::LeftButton);
        // QTRY_VERIFY polls, because the screen may be gone only after the click's events have
        // been processed.
        QTRY_VERIFY(!desk.issue());
        screen = desk.open();
        QVERIFY(!screen->isModifying());
        // The next opening is a new extract again: contract "0000", consecutive "0001" and the
        // current year.
        QCOMPARE(control<QLabel>(screen, "Label2")->text(), QStringLiteral("208003414") + yearNow() + QStringLiteral("00000001"));
    }

    void salirClosesAndGrabarAnnouncesTheSave()
    {
        IssueDesk desk;
        screens::Expedicion *screen = desk.open();
        auto *grabar = control<QPushButton>(screen, "Grabar");
        QCOMPARE(grabar->text(), QStringLiteral("GRABAR"));
        int pressed = 0;
        // The signal is counted separately from the save outcome, so pressing GRABAR emits it once
        // even when the save then refuses.
        connect(screen, &screens::Expedicion::grabarPressed, this, [&] { ++pressed; });
        QTest::mouseClick(grabar, Qt::LeftButton);
        QCOMPARE(pressed, 1);
        // An empty screen: the save refuses.
        QCOMPARE(desk.prompter().texts(), QStringList { QStringLiteral("FALTAN DATOS NECESARIOS PARA IMPRESION DEL ZOLB") });
        desk.prompter().clear();
        auto *salir = control<QPushButton>(screen, "Command4");
        QCOMPARE(salir->text(), QStringLiteral("SALIR"));
        QTest::mouseClick(salir, Qt::LeftButton);
        QTRY_VERIFY(!desk.issue());
        // Both the screen and its MDI subwindow must go, so closing does not leave an empty frame
        // behind.
        QTRY_COMPARE(desk.window.mdiArea()->subWindowList().size(), 0);
        QCOMPARE(desk.prompter().count(), 0);
    }
};

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT test class is
// declared in this .cpp file.
QTEST_MAIN(TestExpedicion)
#include "tst_expedicion.moc"
