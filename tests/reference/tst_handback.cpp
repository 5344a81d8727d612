/*
 * Tests that the driver, vehicle and contracting-party screens answer a request from the issue
 * screen (Expedicion). request() shows the issue screen, builds a ReferenceRequest from makerOf's
 * kind and key field, and has the main window create the reference. The screen then opens in entry
 * mode with the key already filled. A save or cancel is recorded as one string in
 * desk.issue->calls, after which the screen closes and serving() finds no open screen still
 * holding the request. A refused save keeps serving, and a screen opened without a request hands
 * nothing back.
 */
#include "desk.h"
#include "ui/maskeddateedit.h"

#include <QMdiArea>
#include <QMdiSubWindow>

using namespace zolb;
using test::press;

namespace {

enum class Finish { Save, Cancel, CloseBox };

// The record each screen makes for the issue screen, and the field it looks its key up in first.
struct Maker {
    ui::ReferenceKind kind;
    const char *keyField;
};
// Every id other than Contratante and Vehiculos maps to the driver kind keyed on cedula.
Maker makerOf(ui::ScreenId id)
{
    switch (id) {
    case ui::ScreenId::Contratante:
        return { ui::ReferenceKind::Party, "nit" };
    case ui::ScreenId::Vehiculos:
        return { ui::ReferenceKind::Vehicle, "placa" };
    default:
        return { ui::ReferenceKind::Driver, "cedula" };
    }
}

// The issue screen's request through the main window: the screen loads, enters a new record with the key
// filled in, and shows.
screens::ReferenceScreen *request(test::Desk &desk, ui::ScreenId id, const QString &key, const char *keyField = nullptr)
{
    desk.window.showScreen(ui::ScreenId::Expedicion);
    const Maker maker = makerOf(id);
    // keyField overrides the screen's default key field. For example, "num_int" looks a vehicle up
    // by internal number instead of by plate.
    const ui::ReferenceRequest asked { maker.kind, QLatin1String(keyField ? keyField : maker.keyField), key };
    // When the window refuses the request, this returns null and the tests fail on QVERIFY(form).
    if (!desk.window.createReference(ui::ScreenId::Expedicion, asked, *desk.issue))
        return nullptr;
    return qobject_cast<screens::ReferenceScreen *>(desk.window.findScreen(id));
}

// Whether an open maintenance screen still holds a request of the issue screen.
bool serving(test::Desk &desk)
{
    // Only the three maintenance screens are checked. A screen that is not open gives null and is
    // skipped.
    for (ui::ScreenId id : { ui::ScreenId::Conductores, ui::ScreenId::Vehiculos, ui::ScreenId::Contratante }) {
        if (auto *screen = qobject_cast<screens::ReferenceScreen *>(desk.window.findScreen(id)); screen && screen->isServingIssue())
            return true;
    }
    return false;
}

} // namespace

class TestHandBack : public QObject
{
    Q_OBJECT

private slots:
    void valuesGoBackToTheIssueScreen_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QStringList>("typed"); // the boxes after the key, in tab order
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("handedBack");

        // The date digits come back as dd/mm/yyyy ("05062030" becomes 05/06/2030) and text comes
        // back upper case. Each string starts with the screen's saved-event name, and its field
        // order need not follow typing order: the vehicle's "bus" comes back after "T9".
        QTest::newRow("driver") << int(ui::ScreenId::Conductores) << QStringList { "luis", "l-1", "05062030" }
                                << "SELECT cedula||'|'||nombre FROM conductores" << "conductorSaved|LUIS|L-1|05/06/2030";
        QTest::newRow("vehicle") << int(ui::ScreenId::Vehiculos) << QStringList { "2019", "bmw", "bus", "12", "t9", "01012031" }
                                 << "SELECT placa||'|'||num_int FROM vehiculos" << "vehiculoSaved|2019|BMW|12|T9|BUS|01/01/2031";
        // For the contracting party, the typed contract "3" comes back padded as 0003.
        QTest::newRow("contracting party") << int(ui::ScreenId::Contratante)
                                           << QStringList { "acme", "cra 2", "311", "eva", "52", "3" }
                                           << "SELECT nit||'|'||contrato FROM contratante"
                                           << "contratanteSaved|ACME|0003|EVA|52|CRA 2|311";
    }

    void valuesGoBackToTheIssueScreen()
    {
        QFETCH(int, screen);
        QFETCH(QStringList, typed);
        QFETCH(QString, stored);
        QFETCH(QString, handedBack);
        test::Desk desk;
        screens::ReferenceScreen *form = request(desk, ui::ScreenId(screen), QStringLiteral("K1"));
        QVERIFY(form);
        QVERIFY(form->isEntering());
        QCOMPARE(QApplication::focusWidget(), form->editingBox(0));
        // The leading empty entry leaves the key box untouched, since request() already filled it
        // with K1.
        test::typeFields(QStringList { QString() } + typed); // the key is already there
        press(form, "grabar");

        QCOMPARE(desk.issue->calls, QStringList { handedBack });
        QVERIFY(!serving(desk));
        // The screen closes asynchronously, so the check retries until it is gone. After that only
        // the issue screen's sub-window remains.
        QTRY_VERIFY(!desk.window.findScreen(ui::ScreenId(screen)));
        QCOMPARE(desk.window.mdiArea()->subWindowList().size(), 1);
        // The first stored column is the requested key K1.
        QCOMPARE(desk.folder.scalar(stored).toString().section(u'|', 0, 0), QStringLiteral("K1"));
        // Prompts are joined with '#' so that any unexpected message appears in the failure
        // output. Empty means none was shown.
        QCOMPARE(desk.prompter().texts().join(u'#'), QString());
    }

    void vehicleByInternalNumberKeepsThePlateEmpty()
    {
        test::Desk desk;
        // The key 77 fills the internal-number box (box 4), and the plate box (box 0) stays empty.
        screens::ReferenceScreen *form = request(desk, ui::ScreenId::Vehiculos, QStringLiteral("77"), "num_int");
        QVERIFY(form);
        QCOMPARE(form->editingBox(4)->text(), QStringLiteral("77"));
        QCOMPARE(form->editingBox(0)->text(), QString());
        form->dateBox()->setMaskedText(QStringLiteral("01/01/2031"));
        press(form, "grabar");
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT coalesce(placa, 'null')||'|'||num_int FROM vehiculos")).toString(),
                 QStringLiteral("|77"));
        QCOMPARE(desk.issue->calls, QStringList { "vehiculoSaved|||77|||01/01/2031" });
    }

    void refusedDateKeepsServing()
    {
        test::Desk desk;
        screens::ReferenceScreen *form = request(desk, ui::ScreenId::Conductores, QStringLiteral("9"));
        QVERIFY(form);
        // Saving without a date is refused with a date prompt. Nothing is handed back, and the
        // screen keeps serving and stays open.
        press(form, "grabar");
        QCOMPARE(desk.prompter().lastText(), QStringLiteral(" La Fecha no es válida "));
        QVERIFY(desk.issue->calls.isEmpty());
        QVERIFY(serving(desk));
        QVERIFY(desk.window.findScreen(ui::ScreenId::Conductores));
    }

    void cancellingEmptiesTheIssueKey_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<QString>("call");
        // Each row states which screen is requested, whether it is closed by the window's close
        // box or by pressing cancelar, and the cancel call expected in desk.issue->calls.
        QTest::newRow("driver, cancelar") << int(ui::ScreenId::Conductores) << false << "conductorCancelled";
        QTest::newRow("vehicle, cancelar") << int(ui::ScreenId::Vehiculos) << false << "vehiculoCancelled";
        QTest::newRow("contracting party, cancelar") << int(ui::ScreenId::Contratante) << false << "contratanteCancelled";
        QTest::newRow("driver, close box") << int(ui::ScreenId::Conductores) << true << "conductorCancelled";
        QTest::newRow("contracting party, close box") << int(ui::ScreenId::Contratante) << true << "contratanteCancelled";
    }

    void cancellingEmptiesTheIssueKey()
    {
        QFETCH(int, screen);
        QFETCH(bool, closeBox);
        QFETCH(QString, call);
        test::Desk desk;
        screens::ReferenceScreen *form = request(desk, ui::ScreenId(screen), QStringLiteral("K1"));
        QVERIFY(form);
        if (closeBox)
            desk.window.mdiArea()->activeSubWindow()->close();
        else
            press(form, "cancelar");
        QCOMPARE(desk.issue->calls, QStringList { call });
        QVERIFY(!serving(desk));
        QTRY_VERIFY(!desk.window.findScreen(ui::ScreenId(screen)));
        QVERIFY(desk.window.findScreen(ui::ScreenId::Expedicion));
        // The three table counts sum to 0, so cancelling saved nothing anywhere.
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT count(*) FROM conductores")).toInt()
                     + desk.folder.scalar(QStringLiteral("SELECT count(*) FROM vehiculos")).toInt()
                     + desk.folder.scalar(QStringLiteral("SELECT count(*) FROM contratante")).toInt(),
                 0);
    }

    void withoutTheIssueScreenNothingIsHandedBack()
    {
        test::Desk desk;
        // Opened directly rather than on request, so desk.issue stays null and the save keeps the
        // screen open.
        screens::ReferenceScreen *form = desk.show(ui::ScreenId::Conductores);
        press(form, "nuevo");
        form->dateBox()->setMaskedText(QStringLiteral("01/01/2031"));
        press(form, "grabar");
        QVERIFY(!desk.issue);
        QVERIFY(desk.window.findScreen(ui::ScreenId::Conductores)); // stays open
        desk.window.mdiArea()->activeSubWindow()->close();
        // Closing a screen that was never asked for leaves no request held.
        QVERIFY(!serving(desk));
    }
};

QTEST_MAIN(TestHandBack)
#include "tst_handback.moc"
