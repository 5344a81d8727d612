/*
 * Widget tests of the input rules. Each test builds a fresh Form, a shown window whose line box,
 * route box, date picker, masked date and plain line box follow one tab order, with the rules
 * applied to all but the last box. Tests type through QTest and check upper-casing however text
 * enters, focus moving on Enter, the masked date's check when focus leaves it, and plate
 * completion called directly.
 */
#include "reference/platecompletion.h"
#include "support/scriptedprompter.h"
#include "support/typing.h"
#include "ui/inputrules.h"
#include "ui/maskeddateedit.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace zolb;

// A window with three boxes in tab order, as the screens lay them out.
struct Form {
    QWidget window;
    QLineEdit *first = new QLineEdit(&window);
    QPlainTextEdit *route = new QPlainTextEdit(&window);
    QDateEdit *picker = new QDateEdit(&window);
    QLineEdit *last = new QLineEdit(&window);
    // Declared before date, which takes its address; members are built in declaration order.
    test::ScriptedPrompter prompter;
    ui::MaskedDateEdit *date = new ui::MaskedDateEdit(&prompter, &window);

    Form()
    {
        auto *layout = new QVBoxLayout(&window);
        // The layout order matches the tab order set below.
        for (QWidget *w : std::initializer_list<QWidget *> { first, route, picker, date, last })
            layout->addWidget(w);
        QWidget::setTabOrder(first, route);
        QWidget::setTabOrder(route, picker);
        QWidget::setTabOrder(picker, date);
        QWidget::setTabOrder(date, last);
        // last gets no rule, so it shows typing left unchanged.
        ui::KeystrokeRule::apply(first);
        ui::KeystrokeRule::apply(route);
        ui::KeystrokeRule::apply(date);
        ui::applyDatePickerEnterRule(picker);
        window.show();
        // The window is made active so key events and focus changes reach it, which the focus
        // checks rely on.
        QApplication::setActiveWindow(&window);
    }
};

class TestInputRules : public QObject
{
    Q_OBJECT

private slots:
    void typedLettersBecomeUpperCase()
    {
        Form form;
        form.first->setFocus();
        // typeText sends ñ, é and ü as events of their own, since keyClick takes only ASCII
        // characters.
        test::typeText(form.first, QStringLiteral("peña josé ü 12-b"));
        QCOMPARE(form.first->text(), QStringLiteral("PEÑA JOSÉ Ü 12-B"));
        // Boxes without the rule keep what is typed.
        form.last->setFocus();
        test::typeText(form.last, QStringLiteral("peña"));
        QCOMPARE(form.last->text(), QStringLiteral("peña"));
    }

    // A Spanish keyboard types accented vowels with a dead key: the input method commits them.
    void textBecomesUpperCaseHoweverItEnters_data()
    {
        QTest::addColumn<bool>("multiLine");
        QTest::addColumn<bool>("pasted");
        QTest::newRow("dead key, line box") << false << false;
        QTest::newRow("dead key, route box") << true << false;
        QTest::newRow("paste, line box") << false << true;
        QTest::newRow("paste, route box") << true << true;
    }
    void textBecomesUpperCaseHoweverItEnters()
    {
        QFETCH(bool, multiLine);
        QFETCH(bool, pasted);
        Form form;
        // The cast gives both branches one pointer type.
        QWidget *box = multiLine ? static_cast<QWidget *>(form.route) : form.first;
        auto contents = [&] { return multiLine ? form.route->toPlainText() : form.first->text(); };
        box->setFocus();
        test::typeText(box, QStringLiteral("jos"));
        if (pasted) {
            // Ctrl+V pastes a whole block at once rather than key by key.
            QGuiApplication::clipboard()->setText(QStringLiteral("é straße"));
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        } else {
            // An input method event with only a commit string, as a dead key followed by a vowel
            // delivers it.
            QInputMethodEvent accent;
            accent.setCommitString(QStringLiteral("é"));
            QApplication::sendEvent(box, &accent);
            test::typeText(box, QStringLiteral(" straße"));
        }
        QCOMPARE(contents(), QStringLiteral("JOSÉ STRAßE")); // ß stays one letter
        // A letter typed after the change lands at the end only if the rule kept the cursor there.
        test::typeText(box, QStringLiteral("x"));
        QCOMPARE(contents(), QStringLiteral("JOSÉ STRAßEX")); // the cursor stayed at the end
    }

    void enterMovesToTheNextControl()
    {
        Form form;
        form.first->setFocus();
        QTest::keyClick(form.first, Qt::Key_Return);
        // QTRY_COMPARE waits until the focus has moved or the timeout ends.
        QTRY_COMPARE(QApplication::focusWidget(), form.route);
        QTest::keyClicks(form.route, QStringLiteral("bogota"));
        QTest::keyClick(form.route, Qt::Key_Return); // the line break stays, and the focus moves on
        QTRY_COMPARE(QApplication::focusWidget(), form.picker);
        // The route keeps its line break and is upper-cased.
        QCOMPARE(form.route->toPlainText(), QStringLiteral("BOGOTA\n"));
        // Key_Enter is the keypad key, handled by the picker's own Enter rule.
        QTest::keyClick(form.picker, Qt::Key_Enter);
        QTRY_COMPARE(QApplication::focusWidget(), form.date);
    }

    void maskedDateCheckOnLeaving_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("empty") << "" << true;
        // Digits are typed without separators; the mask places them, so 29022024 reads 29/02/2024.
        QTest::newRow("31 February") << "31022024" << true;
        QTest::newRow("29 February of a leap year") << "29022024" << false;
        QTest::newRow("partly filled") << "1205" << true;
    }
    void maskedDateCheckOnLeaving()
    {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        Form form;
        form.date->setFocus();
        QTest::keyClicks(form.date, typed);
        // Tab leaves the box, which is when the date is checked.
        QTest::keyClick(form.date, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), form.last);
        // A short wait lets any pending message appear before the count.
        QTest::qWait(10);
        // A refused date shows exactly one message; an accepted one shows none.
        QCOMPARE(form.prompter.count(), refused ? 1 : 0);
        if (refused) {
            const auto shown = form.prompter.shown().first();
            QCOMPARE(shown.text, QStringLiteral(" La Fecha no es válida "));
            QCOMPARE(shown.title, QStringLiteral(" Error al ingresar la fecha "));
            QCOMPARE(shown.icon, ui::MessageIcon::Critical);
        }
        QCOMPARE(QApplication::focusWidget(), form.last); // the focus went where it was going
        // An empty date stays as the blank mask.
        if (typed.isEmpty())
            QCOMPARE(form.date->maskedText(), QStringLiteral("__/__/____"));
    }

    void maskRefusesLettersAndChecks()
    {
        Form form;
        form.date->setFocus();
        QTest::keyClicks(form.date, QStringLiteral("12"));
        // The letter is refused with a message and the two digits typed stay: 12/__/____.
        QTest::keyClick(form.date, Qt::Key_A);
        QTRY_COMPARE(form.prompter.count(), 1);
        QCOMPARE(form.prompter.lastText(), QStringLiteral(" La Fecha no es válida "));
        QCOMPARE(form.date->maskedText(), QStringLiteral("12/__/____"));
        form.date->setMaskedText(QStringLiteral("05/03/2024"));
        QCOMPARE(form.date->maskedText(), QStringLiteral("05/03/2024"));
        // clearDate returns the box to blank.
        form.date->clearDate();
        QVERIFY(form.date->isBlank());
    }

    void plateCompletion_data()
    {
        QTest::addColumn<QStringList>("plates");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("completed");
        const QStringList plates { QStringLiteral("ABC 123"), QStringLiteral("XYZ-456"), QStringLiteral("TTT 12") };
        // Typed digits complete to the plate ending in them, e.g. 123 gives ABC 123.
        QTest::newRow("digits complete") << plates << "123" << "ABC 123";
        QTest::newRow("any separator") << plates << "456" << "XYZ-456";
        QTest::newRow("blanks trimmed") << plates << " 12 " << "TTT 12";
        QTest::newRow("no match keeps the text") << plates << "999" << "999";
        QTest::newRow("empty does nothing") << plates << "" << "";
        QTest::newRow("whole plate stays") << plates << "ABC 123" << "ABC 123";
        // A later plate compares with the replaced text.
        QTest::newRow("chained") << QStringList { "AAA 123", "ZZZ AAA 123" } << "123" << "ZZZ AAA 123";
    }
    void plateCompletion()
    {
        QFETCH(QStringList, plates);
        QFETCH(QString, typed);
        QFETCH(QString, completed);
        // The completion is a plain function of the plate list and the typed text, with no widget
        // involved.
        QCOMPARE(reference::completePlate(plates, typed), completed);
    }
};

// QTEST_MAIN makes the QApplication that the widget tests need.
QTEST_MAIN(TestInputRules)
#include "tst_inputrules.moc"
