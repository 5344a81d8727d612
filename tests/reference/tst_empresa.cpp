/*
 * Qt Test cases for the company-data screen, driven through a test::Desk. CompanyDesk opens the
 * screen from toolbar position 10, finds its three line edits and two combos by object name, and
 * reads the empresa table back through the desk's folder. The cases cover the initial lists, the
 * required fields on a first save, that only a choice from the list changes territorialCode(),
 * reloading the stored row when the screen becomes active, four-digit padding of the resolution,
 * upper-casing of text that enters the combos, and that later saves edit the one row. open() must
 * run before any field pointer is used, and rows meant to be loaded must be inserted before
 * open().
 */
#include "desk.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

using namespace zolb;

namespace {

// Every pointer stays null until open() fills it. Each test builds its own desk.
struct CompanyDesk : test::Desk {
    screens::Empresa *screen = nullptr;
    // Boxes Text1(0) to Text1(2). By the tests these are NIT, razón social and resolution: text[2]
    // shows the stored '123' as 0123.
    QLineEdit *text[3] = {};
    // combo1 holds the territorial office list, whose choice sets territorialCode(). combo2 holds
    // the year list.
    QComboBox *combo1 = nullptr;
    QComboBox *combo2 = nullptr;

    void open()
    {
        // Opens the screen as the operator does, from the toolbar button at position 10, then
        // takes it from the window by its id.
        window.pressToolbarPosition(10);
        screen = qobject_cast<screens::Empresa *>(window.findScreen(ui::ScreenId::Empresa));
        for (int i = 0; i < 3; ++i)
            text[i] = screen->findChild<QLineEdit *>(QStringLiteral("Text1(%1)").arg(i));
        combo1 = screen->findChild<QComboBox *>(QStringLiteral("Combo1"));
        combo2 = screen->findChild<QComboBox *>(QStringLiteral("Combo2"));
    }
    // Saving is a press of the button named Command1(0).
    void save() { test::press(screen, "Command1(0)"); }
    QString stored() const
    {
        // scalar is not callable on a const folder, so the const method casts the const away. The
        // five columns come back joined by '|' in one string, e.g. "900.1|TRANSPORTES
        // Ñ|208|0012|2014".
        return const_cast<test::TestFolder &>(folder)
            .scalar(QStringLiteral("SELECT nit||'|'||razon||'|'||direccion_t||'|'||resolucion_t||'|'||Year FROM empresa"))
            .toString();
    }
    // Counting rows shows that a refused save wrote nothing and that a second save updated the row
    // instead of adding one.
    int rows() { return folder.scalar(QStringLiteral("SELECT count(*) FROM empresa")).toInt(); }
    // Leaves for another screen and comes back, as the operator switches windows.
    void switchAwayAndBack()
    {
        // Showing another screen and then Empresa again reactivates it, which makes the screen
        // reload the stored row.
        window.showScreen(ui::ScreenId::Conductores);
        window.showScreen(ui::ScreenId::Empresa);
    }
};

} // namespace

class TestEmpresa : public QObject
{
    Q_OBJECT

private slots:
    // The office list has 20 entries and starts on Atlántico, code 208. The year list has 50 items
    // counting down, item 0 being the current year and item 49 the year 49 years earlier.
    void opensEmptyWithItsLists()
    {
        CompanyDesk desk;
        desk.open();
        QVERIFY(desk.screen);
        QCOMPARE(desk.window.mdiArea()->activeSubWindow()->windowTitle(), QStringLiteral("BASE DE DATOS EMPRESA"));
        QCOMPARE(desk.screen->findChild<QLabel *>(QStringLiteral("titulo"))->text(), QStringLiteral("DATOS EMPRESA"));
        QStringList captions;
        for (QLabel *label : desk.screen->findChildren<QLabel *>())
            captions << label->text();
        // The captions come in child order and are compared exactly, trailing space in "NIT " and
        // double space included.
        QCOMPARE(captions, QStringList({ "DATOS EMPRESA", "NIT ", "RAZON SOCIAL", "DIRECCION  TERRITORIAL",
                                         "RESOLUCION HABILITACION", "AÑO HABILITACION" }));
        QCOMPARE(desk.text[0]->text(), QString());
        QCOMPARE(desk.combo1->currentText(), QStringLiteral("Atlántico"));
        QCOMPARE(desk.combo1->count(), 20);
        // Entries keep their trailing spaces, so these comparisons include them.
        QCOMPARE(desk.combo1->itemText(7), QStringLiteral("Córdoba - Sucre  "));
        QCOMPARE(desk.combo1->itemText(14), QStringLiteral("N/Santander - Arauca  "));
        QCOMPARE(desk.combo1->itemText(19), QStringLiteral("Valle del Cauca "));
        const int year = QDate::currentDate().year();
        QCOMPARE(desk.combo2->count(), 50);
        QCOMPARE(desk.combo2->itemText(0), QString::number(year));
        QCOMPARE(desk.combo2->itemText(49), QString::number(year - 49));
        QCOMPARE(desk.screen->territorialCode(), 208);
    }

    // Each row empties the input at that index in tab order (NIT, razón, office, resolution,
    // year). -1 empties none, so the save must succeed.
    void firstSaveNeedsEveryField_data()
    {
        QTest::addColumn<int>("emptied");
        QTest::newRow("nit") << 0;
        QTest::newRow("razon") << 1;
        QTest::newRow("territorial office") << 2;
        QTest::newRow("resolution") << 3;
        QTest::newRow("year") << 4;
        QTest::newRow("none") << -1;
    }

    void firstSaveNeedsEveryField()
    {
        QFETCH(int, emptied);
        CompanyDesk desk;
        desk.open();
        desk.text[0]->setFocus();
        // Typed in tab order; the office box keeps "Atlántico", the year is typed.
        QStringList typed = { "900.1", "transportes ñ", "", "12", "2014" };
        QWidget *boxes[] = { desk.text[0], desk.text[1], desk.combo1, desk.text[2], desk.combo2 };
        for (int i = 0; i < 5; ++i) {
            // Focus is checked before each input is typed into, which proves that Return moves
            // focus to the next box in this order.
            QCOMPARE(QApplication::focusWidget(), boxes[i]);
            // The office box already shows Atlántico, so leaving it untyped would not empty it.
            // Its edit text has to be cleared.
            if (i == emptied && i == 2)
                desk.combo1->clearEditText();
            if (i != emptied)
                test::typeText(boxes[i], typed.at(i));
            QTest::keyClick(boxes[i], Qt::Key_Return);
            QCoreApplication::processEvents();
        }
        desk.save();
        if (emptied >= 0) {
            // A refused save shows a single prompt without an icon and leaves the table empty.
            QCOMPARE(desk.prompter().texts(), QStringList { "DATOS NECESARIOS PARA GUARDAR" });
            QCOMPARE(desk.prompter().shown().last().icon, ui::MessageIcon::None);
            QCOMPARE(desk.rows(), 0);
        } else {
            QCOMPARE(desk.prompter().texts(), QStringList { "ARCHIVO GUARDADO" });
            // 208 is the code of the default Atlántico entry. The name was typed lower case but is
            // stored upper case, and "12" is padded to "0012".
            QCOMPARE(desk.stored(), QStringLiteral("900.1|TRANSPORTES Ñ|208|0012|2014"));
        }
    }

    void onlyAChoiceFromTheListChangesTheCode()
    {
        CompanyDesk desk;
        desk.open();
        // Typing an entry's name, Enter included, is no choice.
        desk.combo1->setFocus();
        // The name is typed in lower case and confirmed with Enter, yet the code stays at the
        // default 208.
        desk.combo1->clearEditText();
        test::typeText(desk.combo1, QStringLiteral("caldas"));
        QTest::keyClick(desk.combo1, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(desk.screen->territorialCode(), 208);
        // Even text that matches the entry exactly, set directly, leaves the code unchanged.
        desk.combo1->setEditText(QStringLiteral("Caldas")); // pasted as the entry reads
        QTest::keyClick(desk.combo1, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(desk.screen->territorialCode(), 208);

        // Chosen from the open list.
        desk.combo1->showPopup();
        QAbstractItemView *list = desk.combo1->view();
        // Row 5 of the list is Cauca. Pressing Return in the open list chooses it and sets code
        // 319.
        list->setCurrentIndex(desk.combo1->model()->index(5, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(desk.combo1->currentText(), QStringLiteral("Cauca"));
        QCOMPARE(desk.screen->territorialCode(), 319);
        // Chosen with the arrow keys.
        desk.combo1->setFocus();
        // Down on the closed combo moves to the entry after Cauca, whose code is 220.
        QTest::keyClick(desk.combo1, Qt::Key_Down);
        QCOMPARE(desk.screen->territorialCode(), 220);

        for (QLineEdit *box : desk.text)
            box->setText(QStringLiteral("1"));
        // The year is set as edit text and stored as given, while the resolution "1" is stored as
        // "0001".
        desk.combo2->setEditText(QStringLiteral("2020"));
        desk.save();
        QCOMPARE(desk.stored(), QStringLiteral("1|1|220|0001|2020"));
    }

    void activationShowsTheStoredRowAgain()
    {
        CompanyDesk desk;
        // The row exists before open(), so the screen loads it: code 317 shows as Caldas and
        // resolution '123' shows as 0123.
        desk.folder.exec(QStringLiteral("INSERT INTO empresa VALUES ('800', 'EMPRESA', 317, '123', '2010')"));
        desk.open();
        QCOMPARE(desk.text[0]->text(), QStringLiteral("800"));
        QCOMPARE(desk.text[2]->text(), QStringLiteral("0123"));
        QCOMPARE(desk.combo1->currentText(), QStringLiteral("Caldas"));
        QCOMPARE(desk.combo2->currentText(), QStringLiteral("2010"));

        // Unsaved changes give way to the stored row when the screen becomes active again.
        desk.text[1]->setText(QStringLiteral("OTRA"));
        desk.combo1->setEditText(QStringLiteral("CAUCA"));
        // Both unsaved edits are dropped when the screen reloads the stored row on activation.
        desk.switchAwayAndBack();
        QCOMPARE(desk.text[1]->text(), QStringLiteral("EMPRESA"));
        QCOMPARE(desk.combo1->currentText(), QStringLiteral("Caldas"));

        // A row exists: no field is required, and saves edit that one row.
        desk.text[0]->clear();
        // With a row already stored, an empty NIT is accepted and stored as an empty string.
        desk.save();
        QCOMPARE(desk.stored(), QStringLiteral("|EMPRESA|317|0123|2010"));
        desk.text[0]->setText(QStringLiteral("801"));
        desk.save();
        // The second save edits the same row, so the count stays at 1.
        QCOMPARE(desk.rows(), 1);
        QCOMPARE(desk.stored(), QStringLiteral("801|EMPRESA|317|0123|2010"));
        QCOMPARE(desk.prompter().texts(), QStringList({ "ARCHIVO GUARDADO", "ARCHIVO GUARDADO" }));
    }

    void storedCodeWithoutEntryIsKept()
    {
        CompanyDesk desk;
        // Code 999 matches no list entry.
        desk.folder.exec(QStringLiteral("INSERT INTO empresa VALUES ('800', 'EMPRESA', 999, '34', '2010')"));
        desk.open();
        QCOMPARE(desk.combo1->currentText(), QStringLiteral("Atlántico")); // what it showed before
        desk.save();
        // Although the combo shows Atlántico, the save writes the stored 999 back, so the code is
        // kept apart from the combo's text.
        QCOMPARE(desk.stored(), QStringLiteral("800|EMPRESA|999|0034|2010"));
    }

    // The extract number takes the resolution as this screen shows it, four digits, and the store
    // keeps that form. What is no number of up to four digits is shown and kept as it is, so the
    // operator sees the value the issue screen refuses.
    void resolutionIsShownAndStoredAsTheNumberTakesIt_data()
    {
        // before is the resolution already stored (empty means no row), typed replaces it, and the
        // last two columns are the expected stored and displayed values.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shownAgain");
        QTest::newRow("first save") << "" << "34" << "0034" << "0034";
        QTest::newRow("one digit") << "" << "7" << "0007" << "0007";
        QTest::newRow("four digits") << "" << "1234" << "1234" << "1234";
        QTest::newRow("existing row") << "0012" << "34" << "0034" << "0034";
        // "3a" is not a number of up to four digits. It is kept unpadded, upper-cased to "3A".
        QTest::newRow("a letter") << "" << "3a" << "3A" << "3A";
        // A row stored as "34" is padded when loaded, so saving it untouched writes "0034".
        QTest::newRow("old row as typed, untouched") << "34" << "" << "0034" << "0034";
        QTest::newRow("old row without digits, untouched") << "A1" << "" << "A1" << "A1";
    }
    void resolutionIsShownAndStoredAsTheNumberTakesIt()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        CompanyDesk desk;
        // A row is inserted only when before is set. Otherwise the test fills NIT, razón and year
        // so that the first save passes the required-field check.
        if (!before.isEmpty())
            desk.folder.exec(QStringLiteral("INSERT INTO empresa VALUES ('800', 'EMPRESA', 317, ?, '2010')"), { before });
        desk.open();
        if (before.isEmpty()) {
            desk.text[0]->setText(QStringLiteral("800"));
            desk.text[1]->setText(QStringLiteral("EMPRESA"));
            desk.combo2->setEditText(QStringLiteral("2010"));
        }
        if (!typed.isEmpty()) {
            desk.text[2]->setFocus();
            // Selecting all makes the typed text replace the loaded value instead of being added
            // to it.
            desk.text[2]->selectAll();
            test::typeText(desk.text[2], typed);
        }
        desk.save();
        QCOMPARE(desk.prompter().texts(), QStringList { "ARCHIVO GUARDADO" });
        QFETCH(QString, stored);
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT resolucion_t FROM empresa")).toString(), stored);
        QTEST(desk.text[2]->text(), "shownAgain"); // the box says what was stored
        desk.switchAwayAndBack();
        // The padded form survives a reload, because the reload reads the padded value back from
        // the table.
        QTEST(desk.text[2]->text(), "shownAgain");
    }

    // Text reaches the two lists by keys, by an input method's dead-key accent, by a paste and by a
    // drop: all of it becomes upper case, as in the other boxes.
    void textEnteringTheListsBecomesUpperCase_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("way");
        // Crosses both combos with the four ways of entry, giving eight rows.
        for (const char *list : { "Combo1", "Combo2" }) {
            for (const char *way : { "keys", "dead key", "paste", "drop" })
                QTest::addRow("%s, %s", list, way) << QString::fromLatin1(list) << QString::fromLatin1(way);
        }
    }
    void textEnteringTheListsBecomesUpperCase()
    {
        QFETCH(QString, list);
        QFETCH(QString, way);
        CompanyDesk desk;
        desk.open();
        QComboBox *combo = list == QLatin1String("Combo1") ? desk.combo1 : desk.combo2;
        combo->setFocus();
        combo->clearEditText();
        // "jos" is already in the box before the rest arrives, so each way must also upper-case
        // text added after existing text.
        test::typeText(combo, QStringLiteral("jos"));
        const QString rest = QStringLiteral("é straße");
        if (way == QLatin1String("keys")) {
            test::typeText(combo, rest);
        } else if (way == QLatin1String("dead key")) {
            // Delivers "é" as a committed input-method string, the way a dead-key accent arrives,
            // not as a key event.
            QInputMethodEvent accent;
            accent.setCommitString(rest.left(1));
            QApplication::sendEvent(combo, &accent);
            test::typeText(combo, rest.mid(1));
        } else if (way == QLatin1String("paste")) {
            QGuiApplication::clipboard()->setText(rest);
            // Ctrl+V pastes the clipboard text set just above.
            QTest::keyClick(combo, Qt::Key_V, Qt::ControlModifier);
        } else {
            QMimeData dragged;
            dragged.setText(rest);
            QLineEdit *edit = combo->lineEdit();
            // The drop point lies near the right end of the edit, so the dropped text lands after
            // "jos".
            const QPoint end(edit->width() - 2, edit->height() / 2);
            QDragEnterEvent enter(end, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &enter);
            QDropEvent drop(QPointF(end), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &drop);
        }
        QCOMPARE(combo->currentText(), QStringLiteral("JOSÉ STRAßE")); // ß has no one-letter capital
        test::typeText(combo, QStringLiteral("x"));
        // The typed x lands after ß, which shows the caret was left at the end by each way of
        // entry.
        QCOMPARE(combo->currentText(), QStringLiteral("JOSÉ STRAßEX")); // the cursor stayed at the end
        // None of the four ways counts as a choice from the list, so the code keeps its default
        // 208.
        QCOMPARE(desk.screen->territorialCode(), 208); // text entered is no choice from the list
    }

    void secondSaveAfterTheFirstEditsTheNewRow()
    {
        CompanyDesk desk;
        desk.open();
        for (QLineEdit *box : desk.text)
            box->setText(QStringLiteral("7"));
        desk.combo2->setEditText(QStringLiteral("2001"));
        // The first save inserts the row, and the second must update that new row rather than
        // insert another.
        desk.save();
        desk.text[1]->setText(QStringLiteral("8"));
        desk.save();
        QCOMPARE(desk.rows(), 1);
        QCOMPARE(desk.stored(), QStringLiteral("7|8|208|0007|2001"));
    }
};

QTEST_MAIN(TestEmpresa)
#include "tst_empresa.moc"
