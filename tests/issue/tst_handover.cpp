/*
 * Exercises the hand-over between the issue screen and the maintenance screens for contracting
 * parties, vehicles and drivers. The path is: type an unknown key, answer yes, open the right
 * screen with the key, then return on save, cancel or window close. StandInDesk registers
 * StandInMaintenance for those three screens, so a test can call the issue screen's IssueHandBack
 * directly. RealDesk registers the real screens and drives them through their boxes and buttons,
 * and ProgramDesk registers every screen the toolbar opens. The desks share the IssueDesk base
 * with its scripted prompter and folder, and each step is followed by settle() before anything is
 * inspected.
 */
#include "issuedesk.h"
#include "screens/reference/conductores.h"
#include "screens/reference/contratante.h"
#include "screens/reference/referencescreen.h"
#include "screens/reference/vehiculos.h"
#include "shell/screencatalog.h"

#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>

using namespace zolb;
using namespace zolb::test;

namespace {

// A maintenance screen that records the issue screen's request and hands back on command.
class StandInMaintenance : public QWidget, public ui::ReferenceMaker
{
public:
    // Keeps the session and its own screen id so that finish can close this screen through the
    // session's screen registry.
    StandInMaintenance(ui::Session &session, ui::ScreenId id)
        : m_session(session)
        , m_id(id)
    {
    }
    // Records every request and remembers the issue screen's receiver. The receiver is not owned
    // and is used later by finish.
    void serveRequest(const ui::ReferenceRequest &request, ui::IssueHandBack &receiver) override
    {
        served << request;
        m_issue = &receiver;
    }

    // Closes and hands back, as a maintenance screen finishing its service does (in either order).
    void finish(const std::function<void(ui::IssueHandBack &)> &handBack, bool closeFirst = true)
    {
        // Taking the receiver clears it, so serving() turns false. finish is meant to follow one
        // served request.
        ui::IssueHandBack *issue = std::exchange(m_issue, nullptr);
        // closeFirst sets the order: close and then hand back, or hand back while the screen is
        // still open and close after. The issue screen must end up active either way.
        if (closeFirst)
            m_session.screens->closeScreen(m_id);
        handBack(*issue);
        if (!closeFirst)
            m_session.screens->closeScreen(m_id);
    }
    // True while a request is waiting for its hand-back.
    bool serving() const { return m_issue; }

    // Every request served, in order, so a test can check that exactly one arrived and what it
    // carried.
    QList<ui::ReferenceRequest> served;

private:
    ui::Session &m_session;
    ui::ScreenId m_id;
    // Set by serveRequest and cleared by finish.
    ui::IssueHandBack *m_issue = nullptr;
};

struct StandInDesk : IssueDesk {
    StandInDesk()
    {
        // Only the three maintenance screens are replaced. Each factory captures its own id so the
        // screen can later close itself.
        for (ui::ScreenId id : { ui::ScreenId::Contratante, ui::ScreenId::Vehiculos, ui::ScreenId::Conductores })
            window.registerScreen(id, [id](ui::Session &s) { return new StandInMaintenance(s, id); });
    }
    // dynamic_cast gives null when that screen is not open, which lets tests see whether it
    // opened.
    StandInMaintenance *maintenance(ui::ScreenId id) const { return dynamic_cast<StandInMaintenance *>(window.findScreen(id)); }
};

QWidget *activeScreen(shell::MainWindow &window)
{
    // Returns the widget inside the active MDI sub-window, or null when none is active. Tests
    // compare it with a screen to see which one is in front.
    QMdiSubWindow *active = window.mdiArea()->activeSubWindow();
    return active ? active->widget() : nullptr;
}

// Every screen of the program, as the main window's toolbar opens them.
struct ProgramDesk : IssueDesk {
    // registerScreens registers the program's whole screen set, including the company screen
    // opened through the toolbar.
    ProgramDesk() { shell::registerScreens(window); }
    // Null when the screen is closed or is not a ReferenceScreen. QTRY_VERIFY polls on this to
    // wait for a real screen to close.
    screens::ReferenceScreen *reference(ui::ScreenId id) const { return qobject_cast<screens::ReferenceScreen *>(window.findScreen(id)); }
};

struct RealDesk : IssueDesk {
    RealDesk()
    {
        // Real maintenance screens: saving or cancelling on them drives the hand-back through
        // their own code and the test database.
        window.registerScreen(ui::ScreenId::Contratante, [](ui::Session &s) { return new screens::Contratante(s); });
        window.registerScreen(ui::ScreenId::Vehiculos, [](ui::Session &s) { return new screens::Vehiculos(s); });
        window.registerScreen(ui::ScreenId::Conductores, [](ui::Session &s) { return new screens::Conductores(s); });
    }
    screens::ReferenceScreen *reference(ui::ScreenId id) const { return qobject_cast<screens::ReferenceScreen *>(window.findScreen(id)); }
};

void fillEditingBoxes(screens::ReferenceScreen *screen, const QMap<int, QString> &values)
{
    // Keys are editing-box indexes of the reference screen. setText sets the text without key
    // events.
    for (auto it = values.begin(); it != values.end(); ++it)
        screen->editingBox(it.key())->setText(it.value());
}

void pressButton(QWidget *screen, const char *name)
{
    auto *button = screen->findChild<QPushButton *>(QLatin1String(name));
    // Fails with the button's name as the message when the button is missing or not visible.
    QVERIFY2(button && button->isVisible(), name);
    QTest::mouseClick(button, Qt::LeftButton);
    // Lets the click's consequences run before the caller inspects the screens.
    settle();
}

} // namespace

class TestHandOver : public QObject
{
    Q_OBJECT

private slots:
    void yesOpensTheMaintenanceScreenWithTheKey_data()
    {
        // Each row gives the key box typed into, the text, the question expected, the screen that
        // must open, the reference kind and the key field it must receive. The vehicle is
        // reachable from two boxes with different key fields.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("keyField");
        QTest::newRow("contracting party") << "Text2(0)" << "860001" << "Nuevo Cliente, Desea Crearlo S/N"
                                           << int(ui::ScreenId::Contratante) << int(ui::ReferenceKind::Party) << "nit";
        QTest::newRow("vehicle by plate") << "Text3(0)" << "QWE 456" << "Nuevo Vehiculo, Desea Crearlo S/N"
                                          << int(ui::ScreenId::Vehiculos) << int(ui::ReferenceKind::Vehicle) << "placa";
        QTest::newRow("vehicle by internal number") << "Text3(3)" << "55" << "Nuevo Vehiculo, Desea Crearlo S/N"
                                                    << int(ui::ScreenId::Vehiculos) << int(ui::ReferenceKind::Vehicle)
                                                    << "num_int";
        QTest::newRow("driver") << "Text4(0)" << "1020" << "Nuevo Conductor, Desea Crearlo S/N"
                                << int(ui::ScreenId::Conductores) << int(ui::ReferenceKind::Driver) << "cedula";
    }
    void yesOpensTheMaintenanceScreenWithTheKey()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(int, screen);
        QFETCH(int, kind);
        QFETCH(QString, keyField);
        StandInDesk desk;
        screens::Expedicion *issue = desk.open();
        // The yes answer is scripted before typing, so the question raised on Enter gets it.
        desk.prompter().answerYes();
        typeAndEnter(issue, box, typed);
        QFETCH(QString, question);
        // The question asked must be the one for this reference kind.
        QCOMPARE(desk.prompter().lastText(), question);
        StandInMaintenance *maintenance = desk.maintenance(ui::ScreenId(screen));
        QVERIFY(maintenance);
        // Exactly one request, carrying the kind, the key field name and the typed text as key.
        QCOMPARE(maintenance->served.size(), 1);
        QCOMPARE(int(maintenance->served.first().kind), kind);
        QCOMPARE(maintenance->served.first().keyField, keyField);
        QCOMPARE(maintenance->served.first().key, typed);
        // While serving, the maintenance screen is the active one.
        QCOMPARE(activeScreen(desk.window), maintenance);
        QVERIFY(maintenance->serving());
        // Opening the maintenance screen does not clear the key box.
        QCOMPARE(control(issue, box)->text(), typed); // the key stays as typed here
    }

    void whatComesBackFillsTheBlockAndMovesTheFocus()
    {
        StandInDesk desk;
        screens::Expedicion *issue = desk.open();

        desk.prompter().answerYes();
        typeAndEnter(issue, QStringLiteral("Text2(0)"), QStringLiteral("860001"));
        // A saved party comes back as six values. They go into boxes Text2(1) to Text2(6), after
        // the NIT the operator typed.
        desk.maintenance(ui::ScreenId::Contratante)->finish([](ui::IssueHandBack &back) {
            back.contratanteSaved({ "HOTEL SOL", "0014", "LUIS MORA", "8001", "CRA 7", "6011111" });
        });
        settle();
        QCOMPARE(activeScreen(desk.window), issue);
        QStringList party;
        for (int i = 0; i < 7; ++i)
            party << control(issue, QStringLiteral("Text2(%1)").arg(i))->text();
        QCOMPARE(party, (QStringList { "860001", "HOTEL SOL", "0014", "LUIS MORA", "8001", "CRA 7", "6011111" }));
        // Label2 shows the extract number. It now ends with the contract number returned as the
        // second value, 0014, followed by the consecutive 0001.
        QVERIFY(control<QLabel>(issue, "Label2")->text().endsWith(QStringLiteral("00140001")));
        // After a party the focus moves to the plate box, where the vehicle comes next.
        QCOMPARE(focusedName(), QStringLiteral("Text3(0)"));

        desk.prompter().answerYes();
        typeAndEnter(issue, QStringLiteral("Text3(0)"), QStringLiteral("QWE 456"));
        desk.maintenance(ui::ScreenId::Vehiculos)->finish([](ui::IssueHandBack &back) {
            // A saved vehicle's six values fill Text3(1) to Text3(6) after the plate.
            back.vehiculoSaved({ "2019", "MERCEDES", "88", "TO-88", "BUS", "01/01/2020" });
        });
        settle();
        QStringList vehicle;
        for (int i = 0; i < 7; ++i)
            vehicle << control(issue, QStringLiteral("Text3(%1)").arg(i))->text();
        QCOMPARE(vehicle, (QStringList { "QWE 456", "2019", "MERCEDES", "88", "TO-88", "BUS", "01/01/2020" }));
        // After a vehicle the focus moves to the driver's id box.
        QCOMPARE(focusedName(), QStringLiteral("Text4(0)"));
        QCOMPARE(desk.prompter().count(), 2); // no expiry check on what comes back

        desk.prompter().answerYes();
        typeAndEnter(issue, QStringLiteral("Text4(0)"), QStringLiteral("1020"));
        desk.maintenance(ui::ScreenId::Conductores)->finish([](ui::IssueHandBack &back) {
            // A saved driver fills name, licence and the masked date box and keeps the typed id.
            // The focus then goes to Text1(2), not to the next driver.
            back.conductorSaved({ "ROSA LARA", "L-1020", "05/05/2031" });
        });
        settle();
        QCOMPARE(control(issue, "Text4(0)")->text(), QStringLiteral("1020"));
        QCOMPARE(control(issue, "Text4(1)")->text(), QStringLiteral("ROSA LARA"));
        QCOMPARE(control(issue, "Text4(2)")->text(), QStringLiteral("L-1020"));
        QCOMPARE(control<ui::MaskedDateEdit>(issue, "MaskEdBox1")->maskedText(), QStringLiteral("05/05/2031"));
        QCOMPARE(focusedName(), QStringLiteral("Text1(2)"));
    }

    void focusAlsoMovesWhenHandedBackBeforeClosing()
    {
        StandInDesk desk;
        screens::Expedicion *issue = desk.open();
        desk.prompter().answerYes();
        typeAndEnter(issue, QStringLiteral("Text3(0)"), QStringLiteral("QWE 456"));
        // Hands back before the maintenance screen closes. The close that follows must not leave
        // it in front or take the focus away from the issue screen.
        desk.maintenance(ui::ScreenId::Vehiculos)->finish([](ui::IssueHandBack &back) {
            back.vehiculoSaved({ "2019", "MERCEDES", "88", "TO-88", "BUS", "01/01/2031" });
        }, false);
        settle();
        QCOMPARE(activeScreen(desk.window), issue);
        QCOMPARE(focusedName(), QStringLiteral("Text4(0)"));
    }

    void cancelEmptiesTheKeyBox_data()
    {
        // After a cancel the focus returns to the emptied key box for a party or a vehicle. For a
        // driver it goes to Text1(2), as after a save.
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("focus");
        QTest::newRow("contracting party") << "Text2(0)" << int(ui::ScreenId::Contratante) << "Text2(0)";
        QTest::newRow("vehicle") << "Text3(0)" << int(ui::ScreenId::Vehiculos) << "Text3(0)";
        QTest::newRow("driver") << "Text4(0)" << int(ui::ScreenId::Conductores) << "Text1(2)";
    }
    void cancelEmptiesTheKeyBox()
    {
        QFETCH(QString, box);
        QFETCH(int, screen);
        StandInDesk desk;
        screens::Expedicion *issue = desk.open();
        desk.prompter().answerYes();
        typeAndEnter(issue, box, QStringLiteral("4242"));
        // Calls the cancel method that matches the screen opened for this row.
        desk.maintenance(ui::ScreenId(screen))->finish([screen](ui::IssueHandBack &back) {
            switch (ui::ScreenId(screen)) {
            case ui::ScreenId::Contratante: back.contratanteCancelled(); break;
            case ui::ScreenId::Vehiculos: back.vehiculoCancelled(); break;
            default: back.conductorCancelled(); break;
            }
        });
        settle();
        // Cancelling empties the key box so the unknown key is not left in the form.
        QCOMPARE(control(issue, box)->text(), QString());
        QTEST(focusedName(), "focus");
        QCOMPARE(desk.prompter().count(), 1); // the emptied key box is not looked up again
    }

    // Through the real maintenance screens: not found, Yes, entry with the key, fill, save, back filled.
    void roundTripThroughContratante()
    {
        // The real Contratante screen saves into the test database and closes itself.
        RealDesk desk;
        screens::Expedicion *issue = desk.open();
        desk.prompter().answerYes();
        typeAndEnter(issue, QStringLiteral("Text2(0)"), QStringLiteral("860001"));
        screens::ReferenceScreen *contratante = desk.reference(ui::ScreenId::Contratante);
        QVERIFY(contratante);
        QCOMPARE(activeScreen(desk.window), contratante);
        // The screen arrives in entry mode with the typed NIT already in its first editing box.
        QVERIFY(contratante->isEntering());
        QCOMPARE(contratante->editingBox(0)->text(), QStringLiteral("860001"));
        // The contract number is typed as "14" and must come back padded to "0014" on the issue
        // screen.
        fillEditingBoxes(contratante, { { 1, "HOTEL SOL" }, { 2, "CRA 7" }, { 3, "6011111" }, { 4, "LUIS MORA" },
                                        { 5, "14" }, { 6, "8001" } });
        pressButton(contratante, "grabar");
        // The screen closes after the save rather than within the click, so QTRY_VERIFY polls
        // until it is gone.
        QTRY_VERIFY(!desk.reference(ui::ScreenId::Contratante));
        settle();

        QCOMPARE(activeScreen(desk.window), issue);
        QStringList party;
        for (int i = 0; i < 7; ++i)
            party << control(issue, QStringLiteral("Text2(%1)").arg(i))->text();
        QCOMPARE(party, (QStringList { "860001", "HOTEL SOL", "0014", "LUIS MORA", "8001", "CRA 7", "6011111" }));
        QCOMPARE(issue->contractNumber(), QStringLiteral("0014"));
        QVERIFY(control<QLabel>(issue, "Label2")->text().endsWith(QStringLiteral("00140001")));
        QCOMPARE(focusedName(), QStringLiteral("Text3(0)"));
        // The party was really written to the contratante table, not only handed back.
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT razon FROM contratante WHERE nit = ?"), { "860001" }).toString(),
                 QStringLiteral("HOTEL SOL"));
    }

    void roundTripThroughVehiculos_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("plateAfter");
        // Typing a plate puts it in the plate box, and the saved vehicle keeps that plate.
        QTest::newRow("by plate") << "Text3(0)" << "QWE 456" << "QWE 456";
        // The plate is not handed back: the plate box keeps what it held.
        QTest::newRow("by internal number") << "Text3(3)" << "88" << "";
    }
    void roundTripThroughVehiculos()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        RealDesk desk;
        screens::Expedicion *issue = desk.open();
        desk.prompter().answerYes();
        typeAndEnter(issue, box, typed);
        screens::ReferenceScreen *vehiculos = desk.reference(ui::ScreenId::Vehiculos);
        QVERIFY(vehiculos);
        QVERIFY(vehiculos->isEntering());
        // The typed key lands in editing box 0 for a plate and in box 4 for an internal number.
        // The fill below then sets all six boxes anyway.
        QCOMPARE(vehiculos->editingBox(box == QLatin1String("Text3(0)") ? 0 : 4)->text(), typed);
        fillEditingBoxes(vehiculos, { { 0, "QWE 456" }, { 1, "2019" }, { 2, "MERCEDES" }, { 3, "BUS" }, { 4, "88" }, { 5, "TO-88" } });
        // The vehicle screen's date box cannot stay empty for a save.
        vehiculos->dateBox()->setMaskedText(QStringLiteral("01/01/2020"));
        pressButton(vehiculos, "grabar");
        QTRY_VERIFY(!desk.reference(ui::ScreenId::Vehiculos));
        settle();

        QStringList vehicle;
        for (int i = 0; i < 7; ++i)
            vehicle << control(issue, QStringLiteral("Text3(%1)").arg(i))->text();
        QFETCH(QString, plateAfter);
        // The six returned values follow the plate box in the order model, make, internal number,
        // card, class, date.
        QCOMPARE(vehicle, (QStringList { plateAfter, "2019", "MERCEDES", "88", "TO-88", "BUS", "01/01/2020" }));
        QCOMPARE(focusedName(), QStringLiteral("Text4(0)"));
        QCOMPARE(desk.prompter().count(), 1); // an expired card that comes back is not warned
    }

    void roundTripThroughConductores()
    {
        RealDesk desk;
        screens::Expedicion *issue = desk.open();
        desk.prompter().answerYes();
        typeAndEnter(issue, QStringLiteral("Text4(0)"), QStringLiteral("1020"));
        screens::ReferenceScreen *conductores = desk.reference(ui::ScreenId::Conductores);
        QVERIFY(conductores);
        // The driver screen receives the typed id in its first editing box.
        QCOMPARE(conductores->editingBox(0)->text(), QStringLiteral("1020"));
        fillEditingBoxes(conductores, { { 1, "ROSA LARA" }, { 2, "L-1020" } });
        conductores->dateBox()->setMaskedText(QStringLiteral("05/05/2031"));
        pressButton(conductores, "grabar");
        QTRY_VERIFY(!desk.reference(ui::ScreenId::Conductores));
        settle();

        QCOMPARE(control(issue, "Text4(0)")->text(), QStringLiteral("1020"));
        QCOMPARE(control(issue, "Text4(1)")->text(), QStringLiteral("ROSA LARA"));
        QCOMPARE(control(issue, "Text4(2)")->text(), QStringLiteral("L-1020"));
        QCOMPARE(control<ui::MaskedDateEdit>(issue, "MaskEdBox1")->maskedText(), QStringLiteral("05/05/2031"));
        QCOMPARE(focusedName(), QStringLiteral("Text1(2)"));

        // The new driver can go straight into the grid.
        QTest::mouseClick(control<QToolButton>(issue, "Command1"), Qt::LeftButton);
        // After Command1 the grid's driver(1) holds the driver exactly as handed back, masked date
        // included.
        QCOMPARE(issue->grid()->driver(1), (screens::DriverRow { "1020", "ROSA LARA", "L-1020", "05/05/2031" }));
    }

    // Another screen opened before the issue screen: when the maintenance screen closes, the issue
    // screen comes back to the front with the focus where the hand-back table puts it.
    void theIssueScreenComesBackWhateverElseIsOpen_data()
    {
        // Each row gives the key box, the screen it opens, how that screen is left, and the box
        // that must hold the focus afterwards.
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("focus");
        QTest::newRow("party saved") << "Text2(0)" << int(ui::ScreenId::Contratante) << "grabar" << "Text3(0)";
        QTest::newRow("party cancelled") << "Text2(0)" << int(ui::ScreenId::Contratante) << "cancelar" << "Text2(0)";
        QTest::newRow("vehicle saved") << "Text3(0)" << int(ui::ScreenId::Vehiculos) << "grabar" << "Text4(0)";
        QTest::newRow("vehicle cancelled") << "Text3(0)" << int(ui::ScreenId::Vehiculos) << "cancelar" << "Text3(0)";
        QTest::newRow("driver saved") << "Text4(0)" << int(ui::ScreenId::Conductores) << "grabar" << "Text1(2)";
        QTest::newRow("driver cancelled") << "Text4(0)" << int(ui::ScreenId::Conductores) << "cancelar" << "Text1(2)";
        // A key of a party on file typed meanwhile: the screen goes, its key is not checked on the way.
        QTest::newRow("party window closed") << "Text2(0)" << int(ui::ScreenId::Contratante) << "close box" << "Text2(0)";
    }
    void theIssueScreenComesBackWhateverElseIsOpen()
    {
        QFETCH(QString, box);
        QFETCH(int, screen);
        QFETCH(QString, button);
        ProgramDesk desk;
        // A party already on file. The close-box row types its NIT into the key before closing the
        // window.
        desk.addContratante(QStringLiteral("777"), QStringLiteral("HOTEL LUNA"));
        // The company screen is opened first, so another MDI window is there to take the front
        // when the maintenance screen goes.
        desk.window.pressToolbarPosition(10); // EMPRESA
        settle();
        QVERIFY(desk.window.findScreen(ui::ScreenId::Empresa));
        desk.window.pressToolbarPosition(2); // CREACION ZOLB
        settle();
        screens::Expedicion *issue = desk.issue();
        QVERIFY(issue);
        desk.prompter().answerYes();
        typeAndEnter(issue, box, QStringLiteral("4242"));
        screens::ReferenceScreen *maintenance = desk.reference(ui::ScreenId(screen));
        QVERIFY(maintenance);
        // The maintenance screen opened in front of both other screens.
        QCOMPARE(activeScreen(desk.window), maintenance);
        // What a save needs: the drivers' and vehicles' date, the party's contract number.
        if (maintenance->dateBox())
            maintenance->dateBox()->setMaskedText(QStringLiteral("05/05/2031"));
        else
            maintenance->editingBox(5)->setText(QStringLiteral("14"));
        // The close-box row replaces the key with the existing NIT and closes the sub-window
        // directly, without grabar or cancelar.
        if (button == QLatin1String("close box")) {
            QLineEdit *key = maintenance->editingBox(0);
            key->setFocus(Qt::MouseFocusReason);
            key->selectAll();
            QTest::keyClicks(key, QStringLiteral("777"));
            // The MDI sub-window is the screen's parent, so closing it is the same as the title
            // bar's close.
            qobject_cast<QMdiSubWindow *>(maintenance->parentWidget())->close();
        } else {
            pressButton(maintenance, qPrintable(button));
        }
        // On failure the message lists every prompt shown, which reveals which question kept the
        // screen open.
        QTRY_VERIFY2(!desk.window.findScreen(ui::ScreenId(screen)), qPrintable(desk.prompter().texts().join(u'|')));
        QCOMPARE(desk.prompter().count(), 1); // the question alone

        // QTRY_ first waits for activation and focus. After settle() the same checks are repeated,
        // so a late event that moves them away still fails.
        QTRY_COMPARE(activeScreen(desk.window), issue);
        QFETCH(QString, focus);
        QTRY_COMPARE(focusedName(), focus);
        // The focused widget must belong to the main window, not to some other top-level window.
        QCOMPARE(focused()->window(), &desk.window);
        settle();
        QCOMPARE(activeScreen(desk.window), issue);
        QCOMPARE(focusedName(), focus);
    }

    void cancelThroughARealScreen()
    {
        RealDesk desk;
        screens::Expedicion *issue = desk.open();
        desk.prompter().answerYes();
        typeAndEnter(issue, QStringLiteral("Text2(0)"), QStringLiteral("860001"));
        screens::ReferenceScreen *contratante = desk.reference(ui::ScreenId::Contratante);
        QVERIFY(contratante);
        // The real screen's cancelar takes the same path as contratanteCancelled: the key box is
        // emptied and keeps the focus.
        pressButton(contratante, "cancelar");
        QTRY_VERIFY(!desk.reference(ui::ScreenId::Contratante));
        settle();
        QCOMPARE(control(issue, "Text2(0)")->text(), QString());
        QCOMPARE(focusedName(), QStringLiteral("Text2(0)"));
    }
};

QTEST_MAIN(TestHandOver)
#include "tst_handover.moc"
