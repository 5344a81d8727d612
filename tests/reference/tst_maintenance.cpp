/*
 * Qt Test cases that drive the driver, vehicle and contracting-party maintenance screens through a
 * fresh test::Desk. Each case seeds the desk's folder with SQL, opens a screen from the toolbar or
 * by ScreenId, and presses its buttons by object name. It then checks three things: the display
 * and editing boxes, the rows read back with scalar queries, and the messages the scripted
 * prompter recorded. Prompter answers and modal handlers are queued before the press that raises
 * the prompt or dialog, and the fresh desk per case keeps them from leaking between tests.
 */
#include "desk.h"
#include "modal.h"
#include "screens/reference/recordnavigator.h"
#include "store/datasource.h"
#include "store/values.h"
#include "ui/maskeddateedit.h"

#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>

using namespace zolb;
using test::press;

namespace {

// The nine buttons present in browse mode, in the same order as the tooltips checked in
// opensFromToolbarWithItsCaptions. "grabar" and "cancelar" are checked separately because they are
// only visible while entering.
const char *const kButtons[] = { "Primer", "ultimo", "antes", "siguiente", "nuevo", "modifica", "elimina", "buscar", "salir" };

// Inserts drivers with cedula i*111 (111, 222, 333 for count 3), name "CONDUCTOR i", licence "Li"
// and date "0i/01/2030". The day is "0" plus i, so dates keep the dd/mm/yyyy shape only for count
// up to 9.
void addDrivers(test::TestFolder &folder, int count)
{
    for (int i = 1; i <= count; ++i)
        folder.exec(QStringLiteral("INSERT INTO conductores VALUES (?,?,?,?)"),
                    { QString::number(i * 111), QStringLiteral("CONDUCTOR %1").arg(i), QStringLiteral("L%1").arg(i),
                      QStringLiteral("0%1/01/2030").arg(i) });
}

// The key of the current record is the text of the first display box; it is empty when no record
// is shown.
QString shownKey(screens::ReferenceScreen *screen)
{
    return screen->displayBox(0)->text();
}

// Browse mode means all five conditions hold: not entering, "nuevo" visible, "grabar" hidden, the
// first editing box hidden and the first display box shown. Tests call it after an action to prove
// the screen went back to browsing.
bool browsing(screens::ReferenceScreen *screen)
{
    return !screen->isEntering() && test::button(screen, "nuevo")->isVisible() && !test::button(screen, "grabar")->isVisible()
        && !screen->editingBox(0)->isVisible() && screen->displayBox(0)->isVisible();
}

} // namespace

class TestMaintenance : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the toolbar position, the subwindow title, the "titulo" label, the navigator
    // caption and the texts of the Label1* labels in order.
    void opensFromToolbarWithItsCaptions_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("navigator");
        QTest::addColumn<QStringList>("rows");

        QTest::newRow("conductores") << 6 << "DATOS CONDUCTORES" << "DATOS CONDUCTORES" << "EMPLEADOS"
                                     << QStringList { "CEDULA", "NOMBRES Y APELLIDOS", "LICENCIA DE CONDUCCION", "FECHA DE VENCIMIENTO" };
        QTest::newRow("vehiculos") << 8 << "DATOS BUSES" << "DATOS BUSES" << "VEHICULOS"
                                   << QStringList { "PLACA", "MODELO", "MARCA", "CLASE", "NUM. INTERNO", "TARJETA OPERACION",
                                                    "FECHA VENCIMIENTO TARJETA OPERACION", "FECHA VENCIMIENTO SOAT",
                                                    "FECHA VENCIMIENTO REVISION TECNICO-MECANICA",
                                                    "FECHA VENCIMIENTO POLIZA RC CONTRACTUAL",
                                                    "FECHA VENCIMIENTO POLIZA RC EXTRACONTRACTUAL" };
        // For this screen the window title differs from the header label, so both columns are
        // needed.
        QTest::newRow("contratante") << 4 << "BASES DE DATOS CONTRATANTES" << "DATOS CONTRATANTES" << "CONTRATANTES"
                                     << QStringList { "NIT / CC", "RAZON SOCIAL", "DIRECCION", "TELEFONOS", "RESPONSABLE CONTRATO",
                                                      "CEDULA RESPONSABLE", "NUMERO CONTRATO" };
    }

    // Opens each screen from its toolbar position and checks that it is the maximized active
    // subwindow with its captions, field labels and tooltips, and that it starts in browse mode.
    void opensFromToolbarWithItsCaptions()
    {
        QFETCH(int, position);
        test::Desk desk;
        desk.window.pressToolbarPosition(position);
        auto *screen = qobject_cast<screens::ReferenceScreen *>(desk.window.mdiArea()->activeSubWindow()->widget());
        QVERIFY(screen);
        QTEST(desk.window.mdiArea()->activeSubWindow()->windowTitle(), "caption");
        QVERIFY(desk.window.mdiArea()->activeSubWindow()->isMaximized());
        QTEST(screen->findChild<QLabel *>(QStringLiteral("titulo"))->text(), "header");
        QTEST(screen->findChild<screens::RecordNavigator *>(QStringLiteral("Data1"))->caption(), "navigator");
        QStringList rows;
        // The labels are collected in findChildren order, which must match the field order listed
        // in the data row.
        for (QLabel *label : screen->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^Label1"))))
            rows << label->text();
        QTEST(rows, "rows");
        const QStringList tips = { "Primer Registro", "Ultimo Registro", "Anterior Registro", "Siguiente Registro", "Nuevo Registro",
                                   "Edicion Registro", "Eliminar Registro", "Buscar Registro", "Salir" };
        for (int i = 0; i < 9; ++i)
            QCOMPARE(test::button(screen, kButtons[i])->toolTip(), tips.at(i));
        QCOMPARE(test::button(screen, "grabar")->toolTip(), QStringLiteral("Guardar Registro"));
        QCOMPARE(test::button(screen, "cancelar")->toolTip(), QStringLiteral("Deshacer"));
        QVERIFY(browsing(screen));

        // QTRY_VERIFY polls because the subwindow may close only after the press has returned.
        press(screen, "salir");
        QTRY_VERIFY(desk.window.mdiArea()->subWindowList().isEmpty());
    }

    // With an empty drivers table, every navigation, edit and delete press leaves the screen
    // browsing with no key shown, and only "nuevo" starts an entry with focus in the key box.
    void browseOnEmptyTableDoesNothingButNew()
    {
        test::Desk desk;
        screens::ReferenceScreen *screen = desk.show(ui::ScreenId::Conductores);
        for (const char *name : { "Primer", "ultimo", "antes", "siguiente", "modifica", "elimina" }) {
            press(screen, name);
            QVERIFY2(browsing(screen), name);
        }
        QCOMPARE(desk.prompter().count(), 0); // not even the delete question
        QCOMPARE(shownKey(screen), QString());
        press(screen, "nuevo");
        QVERIFY(screen->isEntering());
        QCOMPARE(QApplication::focusWidget(), screen->editingBox(0));
    }

    // With 111, 222 and 333 seeded, the screen opens on 111; "antes" on the first record and
    // "siguiente" on the last leave the record unchanged.
    void browseStopsAtBothEnds()
    {
        test::Desk desk;
        addDrivers(desk.folder, 3);
        screens::ReferenceScreen *screen = desk.show(ui::ScreenId::Conductores);
        QCOMPARE(shownKey(screen), QStringLiteral("111"));
        // The fourth display box shows the stored date text of driver 1 as it was inserted.
        QCOMPARE(screen->displayBox(3)->text(), QStringLiteral("01/01/2030"));
        press(screen, "antes");
        QCOMPARE(shownKey(screen), QStringLiteral("111"));
        press(screen, "siguiente");
        QCOMPARE(shownKey(screen), QStringLiteral("222"));
        press(screen, "ultimo");
        QCOMPARE(shownKey(screen), QStringLiteral("333"));
        press(screen, "siguiente");
        QCOMPARE(shownKey(screen), QStringLiteral("333"));
        QCOMPARE(screen->displayBox(1)->text(), QStringLiteral("CONDUCTOR 3"));
        press(screen, "Primer");
        QCOMPARE(shownKey(screen), QStringLiteral("111"));

        // The navigator's own arrows move the same way.
        auto *data1 = screen->findChild<screens::RecordNavigator *>(QStringLiteral("Data1"));
        QTest::mouseClick(data1->findChild<QToolButton *>(QStringLiteral("Data1Last")), Qt::LeftButton);
        QCOMPARE(shownKey(screen), QStringLiteral("333"));
        QTest::mouseClick(data1->findChild<QToolButton *>(QStringLiteral("Data1Next")), Qt::LeftButton);
        QCOMPARE(shownKey(screen), QStringLiteral("333"));
        QTest::mouseClick(data1->findChild<QToolButton *>(QStringLiteral("Data1Previous")), Qt::LeftButton);
        QCOMPARE(shownKey(screen), QStringLiteral("222"));
    }

    // The typed values follow the field order. Each query joins all columns with '|', so a single
    // scalar compares the whole stored row.
    void newRecordIsTypedAndSaved_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("stored");

        QTest::newRow("conductores") << int(ui::ScreenId::Conductores) << QStringList { "79.555", "josé peña", "lic-9", "31122031" }
                                     << "SELECT cedula||'|'||nombre||'|'||licencia||'|'||fecha_v FROM conductores";
        QTest::newRow("vehiculos") << int(ui::ScreenId::Vehiculos)
                                   << QStringList { "abc123", "2020", "chevrolet", "buseta", "17", "top-1", "01022030", "02022030",
                                                    "03022030", "04022030", "05022030" }
                                   << "SELECT placa||'|'||modelo||'|'||marca||'|'||clase||'|'||num_int||'|'||tarjeta_op||'|'||fecha_op||'|'||"
                                      "fecha_soat||'|'||fecha_tecnomecanica||'|'||fecha_rcc||'|'||fecha_rce FROM vehiculos";
        QTest::newRow("contratante") << int(ui::ScreenId::Contratante)
                                     << QStringList { "900.1", "colegio ñ", "calle 1", "555", "ana", "52.1", "7" }
                                     << "SELECT nit||'|'||razon||'|'||direccion||'|'||telefonos||'|'||rep_legal||'|'||ced_rep||'|'||contrato FROM contratante";
    }

    // Enters one new record per screen with Enter between fields, saves it with Enter on "grabar",
    // and compares the stored row with values derived from the input.
    void newRecordIsTypedAndSaved()
    {
        QFETCH(int, screen);
        QFETCH(QStringList, typed);
        QFETCH(QString, stored);
        test::Desk desk;
        screens::ReferenceScreen *form = desk.show(ui::ScreenId(screen));
        press(form, "nuevo");
        QVERIFY(form->isEntering());
        QVERIFY(!test::button(form, "nuevo")->isVisible());
        QVERIFY(test::button(form, "grabar")->isVisible() && test::button(form, "cancelar")->isVisible());
        // The navigator is disabled while entering, so the shown record cannot change under the
        // entry.
        QVERIFY(!form->findChild<screens::RecordNavigator *>(QStringLiteral("Data1"))->isEnabled());
        test::typeFields(typed);
        // The last Enter reached "grabar"; one more presses it.
        QCOMPARE(QApplication::focusWidget(), test::button(form, "grabar"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        QStringList expected;
        // An 8-character number above 1000000 is a date typed into the mask and is stored as
        // dd/mm/yyyy, so "31122031" becomes "31/12/2031". Other text is stored upper-cased, so
        // "josé peña" becomes "JOSÉ PEÑA" and "79.555" stays as typed.
        for (const QString &t : typed)
            expected << (t.size() == 8 && t.toLongLong() > 1000000 ? t.left(2) + '/' + t.mid(2, 2) + '/' + t.mid(4) : t.toUpper());
        // The typed contract number "7" is stored padded to four digits.
        if (ui::ScreenId(screen) == ui::ScreenId::Contratante)
            expected.last() = QStringLiteral("0007");
        QCOMPARE(desk.folder.scalar(stored).toString(), expected.join(u'|'));
        QCOMPARE(desk.prompter().texts(), QStringList());
        QVERIFY(browsing(form));
        QCOMPARE(shownKey(form), expected.first());
        QVERIFY(form->findChild<screens::RecordNavigator *>(QStringLiteral("Data1"))->isEnabled());
        // After a save, a screen that has a date box shows it reset to the empty mask.
        if (form->dateBox())
            QCOMPARE(form->dateBox()->maskedText(), ui::MaskedDateEdit::kEmpty);
    }

    // Modify loads the shown record (222) into the editing boxes with focus on the key. Cancel
    // discards the edit. Grabar then updates that row in place, keeping three rows, and leaves the
    // entry mode back at New.
    void modifyEditsTheShownRecordAndCancelLeavesIt()
    {
        test::Desk desk;
        addDrivers(desk.folder, 3);
        screens::ReferenceScreen *screen = desk.show(ui::ScreenId::Conductores);
        press(screen, "siguiente");
        press(screen, "modifica");
        QCOMPARE(screen->editingBox(1)->text(), QStringLiteral("CONDUCTOR 2"));
        QCOMPARE(screen->dateBox()->maskedText(), QStringLiteral("02/01/2030"));
        QCOMPARE(QApplication::focusWidget(), screen->editingBox(0));
        screen->editingBox(1)->setFocus();
        screen->editingBox(1)->clear();
        test::typeText(screen->editingBox(1), QStringLiteral("otro nombre"));
        press(screen, "cancelar");
        QVERIFY(browsing(screen));
        QCOMPARE(screen->displayBox(1)->text(), QStringLiteral("CONDUCTOR 2"));

        press(screen, "modifica");
        screen->editingBox(1)->setFocus();
        screen->editingBox(1)->clear();
        test::typeText(screen->editingBox(1), QStringLiteral("otro nombre"));
        press(screen, "grabar");
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT nombre FROM conductores WHERE cedula = '222'")).toString(),
                 QStringLiteral("OTRO NOMBRE"));
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT count(*) FROM conductores")).toInt(), 3);
        QCOMPARE(screen->displayBox(1)->text(), QStringLiteral("OTRO NOMBRE"));
        QCOMPARE(screen->entryMode(), screens::ReferenceScreen::EntryMode::New);
        QCOMPARE(desk.prompter().count(), 0);
    }

    // A key that already exists is refused while entering a new record, both when it is typed and
    // when grabar is pressed. In modify mode the same check is skipped.
    void duplicateKeyIsRefusedInNewModeOnly()
    {
        test::Desk desk;
        addDrivers(desk.folder, 3);
        screens::ReferenceScreen *screen = desk.show(ui::ScreenId::Conductores);
        press(screen, "nuevo");
        test::typeFields({ "222" });
        // Leaving the key box with 222 shows the refusal, empties the box and keeps focus there.
        // The lookup behind it also makes 222 the current record.
        QCOMPARE(desk.prompter().lastText(), QStringLiteral("Cedula : 222  Ya Existe "));
        QCOMPARE(desk.prompter().shown().last().icon, ui::MessageIcon::Information);
        QCOMPARE(screen->editingBox(0)->text(), QString());
        QCOMPARE(QApplication::focusWidget(), screen->editingBox(0));
        QCOMPARE(shownKey(screen), QStringLiteral("222")); // the search made it current

        // Straight to "grabar" with a taken key: the refusal, and nothing stored.
        desk.prompter().clear();
        test::typeText(screen->editingBox(0), QStringLiteral("333"));
        // A valid date is filled in so that the only reason to refuse this save is the taken key
        // 333.
        screen->dateBox()->setMaskedText(QStringLiteral("01/01/2031"));
        press(screen, "grabar");
        QCOMPARE(desk.prompter().texts(), QStringList { "Cedula : 333  Ya Existe " });
        QVERIFY(screen->isEntering());
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT count(*) FROM conductores")).toInt(), 3);
        press(screen, "cancelar");

        // In modify mode a taken key passes: the edit makes a second 111.
        desk.prompter().clear();
        press(screen, "ultimo");
        press(screen, "modifica");
        screen->editingBox(0)->clear();
        test::typeFields({ "111" });
        QCOMPARE(desk.prompter().count(), 0);
        press(screen, "grabar");
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT count(*) FROM conductores WHERE cedula = '111'")).toInt(), 2);
    }

    // Three date inputs that must be refused: an empty mask, a day that does not exist, and a mask
    // only partly filled.
    void saveRefusesAMissingOrImpossibleDate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "";
        QTest::newRow("31 February") << "31022024";
        QTest::newRow("partly filled") << "1203";
    }

    // On the vehicle screen, the plate and five blank fields are typed with Enter, which lands
    // focus on the date box. Each bad date blocks the save with a critical message and stores
    // nothing.
    void saveRefusesAMissingOrImpossibleDate()
    {
        QFETCH(QString, typed);
        test::Desk desk;
        screens::ReferenceScreen *screen = desk.show(ui::ScreenId::Vehiculos);
        press(screen, "nuevo");
        test::typeFields({ "abc123", "", "", "", "", "" });
        QCOMPARE(QApplication::focusWidget(), screen->dateBox());
        test::typeText(screen->dateBox(), typed);
        press(screen, "grabar");
        QCOMPARE(desk.prompter().lastText(), QStringLiteral(" La Fecha no es válida "));
        QCOMPARE(desk.prompter().shown().last().title, QStringLiteral(" Error al ingresar la fecha "));
        QCOMPARE(desk.prompter().shown().last().icon, ui::MessageIcon::Critical);
        QVERIFY(screen->isEntering());
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT count(*) FROM vehiculos")).toInt(), 0);

        // Only the date is required: the rest may stay empty.
        screen->dateBox()->setFocus();
        // 2024 is a leap year, so 29/02/2024 is valid. The save then succeeds with every other
        // field empty, and the plate is stored upper-cased.
        screen->dateBox()->setMaskedText(QStringLiteral("29/02/2024"));
        press(screen, "grabar");
        QVERIFY(!screen->isEntering());
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT placa||modelo||fecha_op FROM vehiculos")).toString(),
                 QStringLiteral("ABC12329/02/2024"));
    }

    // Delete asks a question with no icon. The queued "no" keeps all three rows and record 333; a
    // queued "yes" removes 333 and the screen then shows 111.
    void deleteAsksFirst()
    {
        test::Desk desk;
        addDrivers(desk.folder, 3);
        screens::ReferenceScreen *screen = desk.show(ui::ScreenId::Conductores);
        press(screen, "ultimo");
        desk.prompter().answerNo();
        press(screen, "elimina");
        QCOMPARE(desk.prompter().lastText(), QStringLiteral("ESTA SEGURO S/N? Esta opcion no se puede deshacer"));
        QCOMPARE(desk.prompter().shown().last().kind, test::ScriptedPrompter::Kind::Question);
        QCOMPARE(desk.prompter().shown().last().icon, ui::MessageIcon::None);
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT count(*) FROM conductores")).toInt(), 3);
        QCOMPARE(shownKey(screen), QStringLiteral("333"));
        desk.prompter().answerYes();
        press(screen, "elimina");
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT group_concat(cedula) FROM conductores")).toString(),
                 QStringLiteral("111,222"));
        QCOMPARE(shownKey(screen), QStringLiteral("111"));
    }

    // Thirteen contracting parties hold contract numbers 0001 to 0013. "nuevo" moves to the last
    // record and proposes 14, the last number plus one, without leading zeros.
    void newContractingPartyIsOfferedTheNextContract()
    {
        test::Desk desk;
        for (int i = 1; i <= 13; ++i)
            desk.folder.exec(QStringLiteral("INSERT INTO contratante (nit, razon, contrato) VALUES (?, ?, ?)"),
                             { QString::number(i), QStringLiteral("CLIENTE %1").arg(i), store::fourDigitText(i) });
        screens::ReferenceScreen *screen = desk.show(ui::ScreenId::Contratante);
        press(screen, "nuevo");
        QCOMPARE(shownKey(screen), QStringLiteral("13")); // moved to the last record
        QCOMPARE(screen->editingBox(5)->text(), QStringLiteral("14"));
        // Types "nuevo" into the key box, so the party is stored under nit NUEVO.
        test::typeFields({ "nuevo" });

        // A contract number that is no whole number is not stored.
        screen->editingBox(5)->setText(QStringLiteral("1A"));
        press(screen, "grabar");
        // A contract number that does not parse as an integer blocks the save and sends focus back
        // to the contract box, with the row count still 13.
        QCOMPARE(desk.prompter().lastText(), QStringLiteral("El NUMERO CONTRATO debe ser un número entero"));
        QVERIFY(screen->isEntering());
        QCOMPARE(QApplication::focusWidget(), screen->editingBox(5));
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT count(*) FROM contratante")).toInt(), 13);

        screen->editingBox(5)->setText(QStringLiteral("14"));
        press(screen, "grabar");
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT contrato FROM contratante WHERE nit = 'NUEVO'")).toString(),
                 QStringLiteral("0014"));
        QCOMPARE(screen->displayBox(5)->text(), QStringLiteral("0014"));

        // "nuevo" leaves the contract box alone except for the proposal; it empties the others.
        press(screen, "nuevo");
        QCOMPARE(screen->editingBox(0)->text(), QString());
        QCOMPARE(screen->editingBox(5)->text(), QStringLiteral("15"));
    }

    // Each row names the screen, the text typed into the lookup dialog and the key expected
    // afterwards. Typing "c" is completed to the first listed driver.
    void searchByNameThroughTheLookupDialog_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found"); // empty: not found
        QTest::newRow("driver found") << int(ui::ScreenId::Conductores) << "conductor 2" << "222";
        QTest::newRow("driver completed from the list") << int(ui::ScreenId::Conductores) << "c" << "111";
        QTest::newRow("driver not found") << int(ui::ScreenId::Conductores) << "zz" << "";
        QTest::newRow("contracting party found") << int(ui::ScreenId::Contratante) << "cliente 2" << "2";
        QTest::newRow("contracting party not found") << int(ui::ScreenId::Contratante) << "clientes" << "";
    }

    // The modal handler records the dialog's title and how many names its combo lists, types the
    // text, and presses Return twice. Events are processed between the two presses so the first
    // Return's effects settle before the second.
    void searchByNameThroughTheLookupDialog()
    {
        QFETCH(int, screen);
        QFETCH(QString, typed);
        QFETCH(QString, found);
        test::Desk desk;
        addDrivers(desk.folder, 3);
        for (int i = 1; i <= 3; ++i)
            desk.folder.exec(QStringLiteral("INSERT INTO contratante (nit, razon) VALUES (?, ?)"),
                             { QString::number(i), QStringLiteral("CLIENTE %1").arg(i) });
        screens::ReferenceScreen *form = desk.show(ui::ScreenId(screen));
        QString caption;
        int listed = 0;
        test::whenModal([&](QWidget *dialog) {
            caption = dialog->windowTitle();
            listed = dialog->findChild<QComboBox *>(QStringLiteral("Combo1"))->count();
            test::typeInto(dialog, typed);
            test::pressInto(dialog, Qt::Key_Return);
            QCoreApplication::processEvents();
            test::pressInto(dialog, Qt::Key_Return);
        });
        press(form, "buscar");
        QCOMPARE(caption, ui::ScreenId(screen) == ui::ScreenId::Conductores ? QStringLiteral("BUSQUEDA DE CONDUCTORES")
                                                                     : QStringLiteral("BUSQUEDA DE CONTRATANTES"));
        QCOMPARE(listed, 3);
        if (found.isEmpty()) {
            QCOMPARE(desk.prompter().lastText(), QStringLiteral(" Registro no encontrado"));
            QCOMPARE(desk.prompter().shown().last().icon, ui::MessageIcon::Information);
            // When nothing is found the screen stays on its first record. The expected key is 111
            // for drivers and, through left(1), 1 for contracting parties.
            QCOMPARE(shownKey(form), QStringLiteral("111").left(ui::ScreenId(screen) == ui::ScreenId::Conductores ? 3 : 1));
        } else {
            QCOMPARE(desk.prompter().count(), 0);
            QCOMPARE(shownKey(form), found);
        }
    }

    // The dialog's "Command1(1)" button closes the lookup with no search and no message, so the
    // record stays where it was.
    void terminarSearchesNothing()
    {
        test::Desk desk;
        addDrivers(desk.folder, 3);
        screens::ReferenceScreen *screen = desk.show(ui::ScreenId::Conductores);
        press(screen, "ultimo");
        test::whenModal([](QWidget *dialog) {
            test::typeInto(dialog, QStringLiteral("c"));
            dialog->findChild<QPushButton *>(QStringLiteral("Command1(1)"))->click();
        });
        press(screen, "buscar");
        QCOMPARE(desk.prompter().count(), 0);
        QCOMPARE(shownKey(screen), QStringLiteral("333")); // where it was
    }

    // A click on "grabar" straight from the date box: the check of leaving the box finds it saved.
    void fastSaveShowsNoDateError()
    {
        test::Desk desk;
        screens::ReferenceScreen *screen = desk.show(ui::ScreenId::Conductores);
        press(screen, "nuevo");
        test::typeFields({ "79555", "ana", "l-1" });
        QCOMPARE(QApplication::focusWidget(), screen->dateBox());
        test::typeText(screen->dateBox(), QStringLiteral("31122031"));
        press(screen, "grabar");
        // The wait lets any check queued by the date box losing focus run before asserting that no
        // message appeared.
        QTest::qWait(20);
        QCOMPARE(desk.prompter().texts(), QStringList());
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT fecha_v FROM conductores")).toString(), QStringLiteral("31/12/2031"));
    }

    // The answer to the plate prompt is trimmed and upper-cased before matching, and only a whole
    // plate matches. A cancelled prompt ends the same way as a plate that is not found.
    void searchVehicleByPlate_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("found");
        QTest::newRow("lower case, blanks around") << true << "  xyz 789 " << "XYZ 789";
        QTest::newRow("part of a plate") << true << "XYZ" << "";
        QTest::newRow("cancelled") << false << "" << "";
    }

    // The first prompt shown is always the plate input. A not-found search leaves the first
    // record, ABC 123, shown. A found search shows exactly one prompt, the input itself.
    void searchVehicleByPlate()
    {
        QFETCH(bool, answered);
        QFETCH(QString, answer);
        QFETCH(QString, found);
        test::Desk desk;
        desk.folder.exec(QStringLiteral("INSERT INTO vehiculos (placa) VALUES ('ABC 123'), ('XYZ 789')"));
        screens::ReferenceScreen *screen = desk.show(ui::ScreenId::Vehiculos);
        if (answered)
            desk.prompter().answerInput(answer);
        else
            desk.prompter().cancelInput();
        press(screen, "buscar");
        const auto &asked = desk.prompter().shown().first();
        QCOMPARE(asked.kind, test::ScriptedPrompter::Kind::Input);
        QCOMPARE(asked.text, QStringLiteral("DIGITE PLACA A CONSULTAR"));
        QCOMPARE(asked.title, QStringLiteral("VEHICULOS"));
        if (found.isEmpty()) {
            QCOMPARE(desk.prompter().lastText(), QStringLiteral(" Registro no encontrado"));
            QCOMPARE(shownKey(screen), QStringLiteral("ABC 123"));
        } else {
            QCOMPARE(desk.prompter().count(), 1);
            QCOMPARE(shownKey(screen), found);
        }
    }
};

QTEST_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
