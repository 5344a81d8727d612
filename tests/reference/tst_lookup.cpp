/*
 * Tests screens::autoCompleteKey and the Fbuscar lookup dialog. The completion cases run on a
 * ComboEditState written in a short notation: parse() reads it, shown() writes it back, and
 * complete() supplies a case-insensitive prefix search over a list. The dialog cases fill the
 * conductores table through Folder, then call Fbuscar::ask, which shows the dialog modally and
 * returns the accepted text or nullopt. Because ask blocks, each such test first registers a
 * whenModal action that types into the dialog once it appears.
 */
#include "modal.h"
#include "screens/reference/autocompletecombobox.h"
#include "screens/reference/fbuscar.h"
#include "support/testfolder.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zolb;

namespace {

// ALFA appears twice. The search returns the first match, so a completion to ALFA chooses index 0.
const QStringList kList = { QStringLiteral("ALFA"), QStringLiteral("ALTO"), QStringLiteral("BETA"), QStringLiteral("ALFA") };

// The edit field written as text with the selection in brackets and the caret as '|' when nothing is selected.
QString shown(const screens::ComboEditState &s)
{
    // For example, text ALFA with caret 1 and selection 3 is written "A[LFA]". Text ALFA with
    // caret 4 and no selection is written "ALFA|".
    if (s.selectionLength > 0)
        return s.text.left(s.caret) + u'[' + s.text.mid(s.caret, s.selectionLength) + u']' + s.text.mid(s.caret + s.selectionLength);
    return s.text.left(s.caret) + u'|' + s.text.mid(s.caret);
}

// Parses the same notation back into a state.
screens::ComboEditState parse(const QString &text)
{
    screens::ComboEditState s;
    // The inverse of shown(). "A[LFA]" gives text ALFA, caret 1 and selection 3, while "B|ET"
    // gives text BET and caret 1.
    const int open = int(text.indexOf(u'['));
    if (open >= 0) {
        const int close = int(text.indexOf(u']'));
        s.text = text.left(open) + text.mid(open + 1, close - open - 1) + text.mid(close + 1);
        s.caret = open;
        s.selectionLength = close - open - 1;
    } else {
        s.caret = int(text.indexOf(u'|'));
        s.text = QString(text).remove(u'|');
    }
    return s;
}

// The first callback returns the index of the first entry starting with the prefix, ignoring case,
// or -1 if none does. The second returns the entry's text. The result is whatever autoCompleteKey
// answers.
int complete(screens::ComboEditState &s, int key, const QStringList &list = kList)
{
    return screens::autoCompleteKey(
        s, key,
        [&](const QString &prefix) {
            for (int i = 0; i < list.size(); ++i)
                if (list.at(i).startsWith(prefix, Qt::CaseInsensitive))
                    return i;
            return -1;
        },
        [&](int i) { return list.at(i); });
}

struct Folder : test::TestFolder {
    Folder(const QStringList &names)
    {
        // Every row gets cedula '1'. A null name is inserted as SQL NULL.
        for (const QString &name : names)
            exec(QStringLiteral("INSERT INTO conductores (cedula, nombre) VALUES ('1', ?)"),
                 { name.isNull() ? QVariant() : QVariant(name) });
    }
    std::optional<QString> ask()
    {
        // The call blocks while the dialog runs modally, so a test must register its whenModal
        // action before calling it.
        return screens::Fbuscar::ask(session.database, QStringLiteral("conductores"), QStringLiteral("nombre"),
                            QStringLiteral("BUSQUEDA DE CONDUCTORES"));
    }
};

} // namespace

class TestLookup : public QObject
{
    Q_OBJECT

private slots:
    void completion_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("chosen");

        // Key codes 8, 13 and 27 are Backspace, Enter and Escape. Only Enter answers with its own
        // code (13), and every other row answers 0.
        QTest::newRow("a completes to the first entry") << "|" << int('a') << "A[LFA]" << 0 << 0;
        QTest::newRow("l keeps the first entry") << "A[LFA]" << int('l') << "AL[FA]" << 0 << 0;
        // "AL" plus t gives "ALT", whose first match is ALTO at index 1. The new letter replaces
        // the selected completion.
        QTest::newRow("t replaces the completed part") << "AL[FA]" << int('t') << "ALT[O]" << 0 << 1;
        QTest::newRow("a prefix no entry begins with") << "A[LFA]" << int('t') << "At|" << 0 << -1;
        QTest::newRow("no entry keeps the typed case") << "|" << int('x') << "x|" << 0 << -1;
        QTest::newRow("next letter is appended") << "x|" << int('y') << "xy|" << 0 << -1;
        // The letter is appended at the end even though the caret sat inside the text, and "BETA"
        // matches index 2.
        QTest::newRow("appended at the end wherever the caret") << "B|ET" << int('A') << "BETA|" << 0 << 2;
        QTest::newRow("whole entry typed") << "ALF|" << int('A') << "ALFA|" << 0 << 0;
        QTest::newRow("backspace removes the completed part") << "A[LFA]" << 8 << "A|" << 0 << -1;
        QTest::newRow("second backspace removes the typed letter") << "A|" << 8 << "|" << 0 << -1;
        QTest::newRow("backspace on empty text") << "|" << 8 << "|" << 0 << -1;
        // Backspace removes the character before the end, not the one before the caret, and the
        // caret moves to the end.
        QTest::newRow("backspace with the caret inside") << "AL|TO" << 8 << "ALT|" << 0 << -1;
        QTest::newRow("enter keeps the text, caret at the end") << "A[LFA]" << 13 << "ALFA|" << 13 << -1;
        QTest::newRow("escape only drops the selection") << "A[LFA]" << 27 << "A|LFA" << 0 << -1;
        QTest::newRow("control key swallowed") << "AB|" << 3 << "AB|" << 0 << -1;
    }

    void completion()
    {
        QFETCH(QString, before);
        QFETCH(int, key);
        screens::ComboEditState state = parse(before);
        QTEST(complete(state, key), "answer");
        QTEST(shown(state), "after");
        QTEST(state.chosenEntry, "chosen");
        // The list opens only for printable keys, those with codes of 32 or more.
        QCOMPARE(state.openList, key >= 32);
    }

    void emptyListKeepsTypedText()
    {
        screens::ComboEditState state;
        for (const QChar c : QStringLiteral("Peña"))
            complete(state, c.unicode(), {});
        QCOMPARE(shown(state), QStringLiteral("Peña|"));
    }

    void listFollowsTheTableWithoutSortingOrMerging()
    {
        // The null name becomes an empty item. The duplicate ALFA and the insertion order are both
        // kept, and no item is preselected.
        Folder folder({ QStringLiteral("ZETA"), QStringLiteral("ALFA"), QString(), QStringLiteral("ALFA") });
        screens::Fbuscar dialog(folder.session.database, QStringLiteral("conductores"), QStringLiteral("nombre"),
                       QStringLiteral("BUSQUEDA DE CONDUCTORES"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("BUSQUEDA DE CONDUCTORES"));
        QComboBox *combo = dialog.findChild<QComboBox *>(QStringLiteral("Combo1"));
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        QCOMPARE(items, QStringList({ "ZETA", "ALFA", "", "ALFA" }));
        QCOMPARE(combo->currentText(), QString());
    }

    void foreignNameGivesAnEmptyList_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::newRow("unknown field") << "conductores" << "clave";
        QTest::newRow("unknown table") << "usuarios" << "nombre";
        // The count check afterwards shows that the DELETE after the table name had no effect.
        QTest::newRow("more than a name") << "conductores; DELETE FROM conductores" << "nombre";
    }

    void foreignNameGivesAnEmptyList()
    {
        Folder folder({ QStringLiteral("ALFA") });
        QFETCH(QString, table);
        QFETCH(QString, field);
        screens::Fbuscar dialog(folder.session.database, table, field, QStringLiteral("X"));
        QCOMPARE(dialog.combo()->count(), 0);
        QCOMPARE(folder.scalar(QStringLiteral("SELECT count(*) FROM conductores")).toInt(), 1);
    }

    // Typed like the operator: completion, Backspace, a name not listed, Enter to "Aceptar", Enter again to accept.
    void typingCompletesAndEnterAccepts()
    {
        Folder folder({ QStringLiteral("BETA"), QStringLiteral("ALFA"), QStringLiteral("ALTO") });
        QStringList seen;
        // The action runs once the dialog opened by folder.ask() below is shown.
        test::whenModal([&](QWidget *dialog) {
            auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("Combo1"));
            auto look = [&] {
                // Each look records text/selected text/whether the list is visible. For example,
                // after 'a' it records "ALFA/LFA/1".
                seen << combo->lineEdit()->text() + u'/' + combo->lineEdit()->selectedText() + u'/'
                            + QString::number(combo->view()->isVisible());
            };
            for (const QString typed : { "a", "l", "t", "\b", "\b", "x" }) {
                if (typed == u"\b")
                    test::pressInto(dialog, Qt::Key_Backspace);
                else
                    test::typeInto(dialog, typed);
                look();
            }
            test::pressInto(dialog, Qt::Key_Escape); // swallowed: the dialog stays
            QVERIFY(dialog->isVisible());
            // The first Return closes the list and moves focus to Command1(0), the accept button.
            // The second Return presses it.
            test::pressInto(dialog, Qt::Key_Return);
            QTRY_COMPARE(dialog->focusWidget(), dialog->findChild<QWidget *>(QStringLiteral("Command1(0)")));
            QVERIFY(!combo->view()->isVisible());
            QCOMPARE(qobject_cast<screens::Fbuscar *>(dialog)->chosen(), std::nullopt); // nothing accepted yet
            test::pressInto(dialog, Qt::Key_Return);
        });
        const std::optional<QString> chosen = folder.ask();
        // Two Backspaces shorten ALTO to ALT and then AL. The x matches no entry and keeps its
        // lower case.
        QCOMPARE(seen, QStringList({ "ALFA/LFA/1", "ALFA/FA/1", "ALTO/O/1", "ALT//1", "AL//1", "ALx//1" }));
        // The typed text: the highlight in the open list was the completion's, not a choice.
        QCOMPARE(chosen, QStringLiteral("ALx"));
    }

    // Arrow keys in the open list choose the highlighted entry; typing again makes the text the choice.
    void arrowKeysInTheOpenListChoose_data()
    {
        QTest::addColumn<bool>("typedAfter");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("arrow, then Enter") << false << "ALTO";
        QTest::newRow("arrow, then a letter") << true << "Ax";
    }
    void arrowKeysInTheOpenListChoose()
    {
        QFETCH(bool, typedAfter);
        Folder folder({ QStringLiteral("BETA"), QStringLiteral("ALFA"), QStringLiteral("ALTO") });
        test::whenModal([&](QWidget *dialog) {
            auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("Combo1"));
            test::typeInto(dialog, QStringLiteral("a")); // completes to ALFA, list open
            QVERIFY(combo->view()->isVisible());
            // In the table order BETA, ALFA, ALTO, Down moves from the completed ALFA to ALTO.
            test::pressInto(dialog, Qt::Key_Down);
            if (typedAfter)
                test::typeInto(dialog, QStringLiteral("x")); // replaces the completed part: "Ax"

            test::pressInto(dialog, Qt::Key_Return);
            QTRY_COMPARE(dialog->focusWidget(), dialog->findChild<QWidget *>(QStringLiteral("Command1(0)")));
            test::pressInto(dialog, Qt::Key_Return);
        });
        // value_or turns an absent answer into "(nothing)", so a missing answer shows in the
        // comparison.
        QTEST(folder.ask().value_or(QStringLiteral("(nothing)")), "chosen");
    }

    void acceptHandsBackATypedNameNotInTheList()
    {
        Folder folder({ QStringLiteral("ALFA") });
        test::whenModal([](QWidget *dialog) {
            test::typeInto(dialog, QStringLiteral("xy"));
            // Clicking Command1(0) accepts "xy" even though no entry matches it.
            dialog->findChild<QPushButton *>(QStringLiteral("Command1(0)"))->click();
        });
        QCOMPARE(folder.ask(), QStringLiteral("xy"));
    }

    void terminarAndCloseBoxAnswerNothing_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Terminar") << false;
        QTest::newRow("close box") << true;
    }

    void terminarAndCloseBoxAnswerNothing()
    {
        QFETCH(bool, closeBox);
        Folder folder({ QStringLiteral("ALFA") });
        // Command1(1) is the Terminar button. Both it and the close box make ask() return nullopt.
        test::whenModal([closeBox](QWidget *dialog) {
            test::typeInto(dialog, QStringLiteral("a"));
            if (closeBox)
                dialog->close();
            else
                dialog->findChild<QPushButton *>(QStringLiteral("Command1(1)"))->click();
        });
        QCOMPARE(folder.ask(), std::nullopt);
    }
};

QTEST_MAIN(TestLookup)
#include "tst_lookup.moc"
