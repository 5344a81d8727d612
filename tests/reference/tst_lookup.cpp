#include "reference/autocompletecombobox.h"
#include "reference/fbuscar.h"
#include "support/testfolder.h"
#include "modal.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zolb;

namespace {

const QStringList kList = { QStringLiteral("ALFA"), QStringLiteral("ALTO"), QStringLiteral("BETA"), QStringLiteral("ALFA") };

// The edit field written as text with the selection in brackets and the caret as '|' when nothing is selected.
QString shown(const ComboEditState &s)
{
    if (s.selectionLength > 0)
        return s.text.left(s.caret) + u'[' + s.text.mid(s.caret, s.selectionLength) + u']' + s.text.mid(s.caret + s.selectionLength);
    return s.text.left(s.caret) + u'|' + s.text.mid(s.caret);
}

// Parses the same notation back into a state.
ComboEditState parse(const QString &text)
{
    ComboEditState s;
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

int complete(ComboEditState &s, int key, const QStringList &list = kList)
{
    return autoCompleteKey(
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
        for (const QString &name : names)
            exec(QStringLiteral("INSERT INTO conductores (cedula, nombre) VALUES ('1', ?)"),
                 { name.isNull() ? QVariant() : QVariant(name) });
        session.tablabuscar = QStringLiteral("SELECT nombre FROM conductores");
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

        QTest::newRow("a completes to the first entry") << "|" << int('a') << "A[LFA]" << 0 << 0;
        QTest::newRow("l keeps the first entry") << "A[LFA]" << int('l') << "AL[FA]" << 0 << 0;
        QTest::newRow("t replaces the completed part") << "AL[FA]" << int('t') << "ALT[O]" << 0 << 1;
        QTest::newRow("a prefix no entry begins with") << "A[LFA]" << int('t') << "At|" << 0 << -1;
        QTest::newRow("no entry keeps the typed case") << "|" << int('x') << "x|" << 0 << -1;
        QTest::newRow("next letter is appended") << "x|" << int('y') << "xy|" << 0 << -1;
        QTest::newRow("appended at the end wherever the caret") << "B|ET" << int('A') << "BETA|" << 0 << 2;
        QTest::newRow("whole entry typed") << "ALF|" << int('A') << "ALFA|" << 0 << 0;
        QTest::newRow("backspace removes the completed part") << "A[LFA]" << 8 << "A|" << 0 << -1;
        QTest::newRow("second backspace removes the typed letter") << "A|" << 8 << "|" << 0 << -1;
        QTest::newRow("backspace on empty text") << "|" << 8 << "|" << 0 << -1;
        QTest::newRow("backspace with the caret inside") << "AL|TO" << 8 << "ALT|" << 0 << -1;
        QTest::newRow("enter keeps the text, caret at the end") << "A[LFA]" << 13 << "ALFA|" << 13 << -1;
        QTest::newRow("escape only drops the selection") << "A[LFA]" << 27 << "A|LFA" << 0 << -1;
        QTest::newRow("control key swallowed") << "AB|" << 3 << "AB|" << 0 << -1;
    }

    void completion()
    {
        QFETCH(QString, before);
        QFETCH(int, key);
        ComboEditState state = parse(before);
        QTEST(complete(state, key), "answer");
        QTEST(shown(state), "after");
        QTEST(state.chosenEntry, "chosen");
        QCOMPARE(state.openList, key >= 32);
    }

    void emptyListKeepsTypedText()
    {
        ComboEditState state;
        for (const QChar c : QStringLiteral("Peña"))
            complete(state, c.unicode(), {});
        QCOMPARE(shown(state), QStringLiteral("Peña|"));
    }

    void listFollowsTheTableWithoutSortingOrMerging()
    {
        Folder folder({ QStringLiteral("ZETA"), QStringLiteral("ALFA"), QString(), QStringLiteral("ALFA") });
        Fbuscar dialog(folder.session, QStringLiteral("BUSQUEDA DE CONDUCTORES"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("BUSQUEDA DE CONDUCTORES"));
        QComboBox *combo = dialog.findChild<QComboBox *>(QStringLiteral("Combo1"));
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        QCOMPARE(items, QStringList({ "ZETA", "ALFA", "", "ALFA" }));
        QCOMPARE(combo->currentText(), QString());
    }

    void foreignStatementGivesAnEmptyList_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("unknown field") << "SELECT clave FROM conductores";
        QTest::newRow("unknown table") << "SELECT nombre FROM usuarios";
        QTest::newRow("more than a name list") << "SELECT nombre FROM conductores; DELETE FROM conductores";
    }

    void foreignStatementGivesAnEmptyList()
    {
        Folder folder({ QStringLiteral("ALFA") });
        QFETCH(QString, statement);
        folder.session.tablabuscar = statement;
        Fbuscar dialog(folder.session, QStringLiteral("X"));
        QCOMPARE(dialog.combo()->count(), 0);
        QCOMPARE(folder.scalar(QStringLiteral("SELECT count(*) FROM conductores")).toInt(), 1);
    }

    // Typed like the operator: completion, Backspace, a name not listed, Enter to "Aceptar", Enter again to accept.
    void typingCompletesAndEnterAccepts()
    {
        Folder folder({ QStringLiteral("BETA"), QStringLiteral("ALFA"), QStringLiteral("ALTO") });
        folder.session.buscado = QStringLiteral("ANTES");
        QStringList seen;
        test::whenModal([&](QWidget *dialog) {
            auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("Combo1"));
            auto look = [&] {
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
            test::pressInto(dialog, Qt::Key_Return);
            QTRY_COMPARE(dialog->focusWidget(), dialog->findChild<QWidget *>(QStringLiteral("Command1(0)")));
            QVERIFY(!combo->view()->isVisible());
            QCOMPARE(folder.session.buscado, QStringLiteral("ANTES")); // nothing accepted yet
            test::pressInto(dialog, Qt::Key_Return);
        });
        Fbuscar dialog(folder.session, QStringLiteral("BUSQUEDA DE CONDUCTORES"));
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(seen, QStringList({ "ALFA/LFA/1", "ALFA/FA/1", "ALTO/O/1", "ALT//1", "AL//1", "ALx//1" }));
        // The typed text, not the entry highlighted in the open list.
        QCOMPARE(folder.session.buscado, QStringLiteral("ALx"));
    }

    void acceptHandsBackATypedNameNotInTheList()
    {
        Folder folder({ QStringLiteral("ALFA") });
        test::whenModal([](QWidget *dialog) {
            test::typeInto(dialog, QStringLiteral("xy"));
            dialog->findChild<QPushButton *>(QStringLiteral("Command1(0)"))->click();
        });
        Fbuscar dialog(folder.session, QStringLiteral("BUSQUEDA DE CONDUCTORES"));
        dialog.exec();
        QCOMPARE(folder.session.buscado, QStringLiteral("xy"));
    }

    void terminarAndCloseBoxLeaveTheName_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Terminar") << false;
        QTest::newRow("close box") << true;
    }

    void terminarAndCloseBoxLeaveTheName()
    {
        QFETCH(bool, closeBox);
        Folder folder({ QStringLiteral("ALFA") });
        folder.session.buscado = QStringLiteral("ANTES");
        test::whenModal([closeBox](QWidget *dialog) {
            test::typeInto(dialog, QStringLiteral("a"));
            if (closeBox)
                dialog->close();
            else
                dialog->findChild<QPushButton *>(QStringLiteral("Command1(1)"))->click();
        });
        Fbuscar dialog(folder.session, QStringLiteral("BUSQUEDA DE CONDUCTORES"));
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(folder.session.buscado, QStringLiteral("ANTES"));
    }
};

QTEST_MAIN(TestLookup)
#include "tst_lookup.moc"
