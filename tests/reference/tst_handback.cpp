#include "desk.h"
#include "ui/maskeddateedit.h"

#include <QMdiArea>
#include <QMdiSubWindow>

using namespace zolb;
using test::press;

namespace {

enum class Finish { Save, Cancel, CloseBox };

// The issue screen's request: the screen loads, enters a new record with the key filled in, and shows.
screens::ReferenceScreen *request(test::Desk &desk, ui::ScreenId id, int keyBox, const QString &key)
{
    desk.window.showScreen(ui::ScreenId::Expedicion);
    auto *screen = desk.window.open<screens::MaintenanceScreen>(id);
    screen->serveIssue(*desk.issue, keyBox, key);
    desk.window.showScreen(id);
    return qobject_cast<screens::ReferenceScreen *>(screen);
}

// Whether an open maintenance screen still holds a request of the issue screen.
bool serving(test::Desk &desk)
{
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
        QTest::addColumn<int>("keyBox");
        QTest::addColumn<QStringList>("typed"); // the boxes after the key, in tab order
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("handedBack");

        QTest::newRow("driver") << int(ui::ScreenId::Conductores) << 0 << QStringList { "luis", "l-1", "05062030" }
                                << "SELECT cedula||'|'||nombre FROM conductores" << "conductorSaved|LUIS|L-1|05/06/2030";
        QTest::newRow("vehicle") << int(ui::ScreenId::Vehiculos) << 0 << QStringList { "2019", "bmw", "bus", "12", "t9", "01012031" }
                                 << "SELECT placa||'|'||num_int FROM vehiculos" << "vehiculoSaved|2019|BMW|12|T9|BUS|01/01/2031";
        QTest::newRow("contracting party") << int(ui::ScreenId::Contratante) << 0
                                           << QStringList { "acme", "cra 2", "311", "eva", "52", "3" }
                                           << "SELECT nit||'|'||contrato FROM contratante"
                                           << "contratanteSaved|ACME|0003|EVA|52|CRA 2|311";
    }

    void valuesGoBackToTheIssueScreen()
    {
        QFETCH(int, screen);
        QFETCH(int, keyBox);
        QFETCH(QStringList, typed);
        QFETCH(QString, stored);
        QFETCH(QString, handedBack);
        test::Desk desk;
        screens::ReferenceScreen *form = request(desk, ui::ScreenId(screen), keyBox, QStringLiteral("K1"));
        QVERIFY(form->isEntering());
        QCOMPARE(QApplication::focusWidget(), form->editingBox(0));
        test::typeFields(QStringList { QString() } + typed); // the key is already there
        press(form, "grabar");

        QCOMPARE(desk.issue->calls, QStringList { handedBack });
        QVERIFY(!serving(desk));
        QTRY_VERIFY(!desk.window.findScreen(ui::ScreenId(screen)));
        QCOMPARE(desk.window.mdiArea()->subWindowList().size(), 1);
        QCOMPARE(desk.folder.scalar(stored).toString().section(u'|', 0, 0), QStringLiteral("K1"));
        QCOMPARE(desk.prompter().texts().join(u'#'), QString());
    }

    void vehicleByInternalNumberKeepsThePlateEmpty()
    {
        test::Desk desk;
        screens::ReferenceScreen *form = request(desk, ui::ScreenId::Vehiculos, 4, QStringLiteral("77"));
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
        screens::ReferenceScreen *form = request(desk, ui::ScreenId::Conductores, 0, QStringLiteral("9"));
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
        screens::ReferenceScreen *form = request(desk, ui::ScreenId(screen), 0, QStringLiteral("K1"));
        if (closeBox)
            desk.window.mdiArea()->activeSubWindow()->close();
        else
            press(form, "cancelar");
        QCOMPARE(desk.issue->calls, QStringList { call });
        QVERIFY(!serving(desk));
        QTRY_VERIFY(!desk.window.findScreen(ui::ScreenId(screen)));
        QVERIFY(desk.window.findScreen(ui::ScreenId::Expedicion));
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT count(*) FROM conductores")).toInt()
                     + desk.folder.scalar(QStringLiteral("SELECT count(*) FROM vehiculos")).toInt()
                     + desk.folder.scalar(QStringLiteral("SELECT count(*) FROM contratante")).toInt(),
                 0);
    }

    void withoutTheIssueScreenNothingIsHandedBack()
    {
        test::Desk desk;
        screens::ReferenceScreen *form = desk.show(ui::ScreenId::Conductores);
        press(form, "nuevo");
        form->dateBox()->setMaskedText(QStringLiteral("01/01/2031"));
        press(form, "grabar");
        QVERIFY(!desk.issue);
        QVERIFY(desk.window.findScreen(ui::ScreenId::Conductores)); // stays open
        desk.window.mdiArea()->activeSubWindow()->close();
        QVERIFY(!serving(desk));
    }
};

QTEST_MAIN(TestHandBack)
#include "tst_handback.moc"
