/*
 * Times the drivers reference screen and its lookup dialog over 100,000 synthetic drivers inside
 * the main window, and checks each step's result. The screen is registered with the window and
 * reopened for each timed run. Then the lookup dialog is filled, the completion of one typed
 * letter is timed, and a name is searched in the screen's record set. Last, the "buscar" button is
 * timed end to end, while a queued timer fills and accepts the dialog it opens. One stepping rule
 * picks the names, and its last pick is what the final check compares against.
 */
#include "bench/harness.h"
#include "bench/synthetic.h"
#include "screens/reference/autocompletecombobox.h"
#include "screens/reference/conductores.h"
#include "screens/reference/fbuscar.h"
#include "shell/mainwindow.h"
#include "store/datasource.h"
#include "ui/prompter.h"
#include "ui/session.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace zolb::bench {

namespace {

// Accepts the next lookup dialog with the given name, as the operator would.
void acceptNextLookup(const QString &name)
{
    // A zero-delay timer runs only when events are processed, and that happens inside the dialog's
    // own loop once it opens. Until an Fbuscar is the active modal widget, the lambda queues
    // itself again rather than giving up.
    QTimer::singleShot(0, [name] {
        auto *dialog = qobject_cast<screens::Fbuscar *>(QApplication::activeModalWidget());
        if (!dialog)
            return acceptNextLookup(name);
        dialog->combo()->setEditText(name);
        // The button's object name is used as it stands.
        dialog->findChild<QPushButton *>(QStringLiteral("Command1(0)"))->click();
    });
}

Register referenceSection("reference", [] {
    SilentPrompter prompter;
    ui::Session session = syntheticSession(prompter);
    shell::MainWindow window(session);
    // The session points at the window, so screens opened through the session are shown there.
    session.screens = &window;
    window.registerScreen(ui::ScreenId::Conductores, [](ui::Session &s) { return new screens::Conductores(s); });
    window.show();
    QApplication::processEvents();

    report(QStringLiteral("drivers screen opened and painted (100,000 drivers)"), timeMs(9, [&] {
        // Deleting the closed screen at once makes the next showScreen build a new one, so each
        // run times a full open with all 100,000 records.
        window.closeScreen(ui::ScreenId::Conductores);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.showScreen(ui::ScreenId::Conductores);
        QApplication::processEvents();
        window.findScreen(ui::ScreenId::Conductores)->repaint();
    }), QStringLiteral("ms"), 300);
    auto *screen = qobject_cast<screens::Conductores *>(window.findScreen(ui::ScreenId::Conductores));
    // The first record shown must be name 0.
    expect(screen && screen->isVisible() && screen->dataSource()->recordCount() == 100000
               && screen->displayBox(1)->text() == syntheticName(0),
           QStringLiteral("the drivers screen does not show the first of 100,000 drivers"));

    report(QStringLiteral("lookup dialog filled with 100,000 names, shown and painted"), timeMs(9, [&] {
        screens::Fbuscar dialog(session.database, QStringLiteral("conductores"), QStringLiteral("nombre"),
                       QStringLiteral("BUSQUEDA DE CONDUCTORES"), screen);
        dialog.show();
        QApplication::processEvents();
        dialog.repaint();
        // Checks both the count and the last item, which is name 99,999.
        expect(dialog.combo()->count() == 100000 && dialog.combo()->itemText(99999) == syntheticName(99999),
               QStringLiteral("the lookup dialog lists %1 names").arg(dialog.combo()->count()));
    }), QStringLiteral("ms"), 300);

    {
        screens::Fbuscar dialog(session.database, QStringLiteral("conductores"), QStringLiteral("nombre"),
                       QStringLiteral("BUSQUEDA DE CONDUCTORES"), screen);
        dialog.show();
        QApplication::processEvents();
        int i = 0;
        // A letter that completes to a name late in the list, then Backspace: the list is scanned each time.
        report(QStringLiteral("completion of one typed letter (100,000 names)"), timeMs(21, [&] {
            // Cycles through names 99,000 to 99,015. The box gets all but the last letter, and the
            // last letter's code is passed to the completion, as a keypress would.
            const QString name = syntheticName(99000 + (i++ % 16));
            dialog.combo()->setEditText(name.left(name.size() - 1));
            screens::AutoCompleteComboBox(dialog.combo(), name.back().unicode());
            expect(dialog.combo()->currentText() == name,
                   QStringLiteral("typing the last letter of %1 shows %2").arg(name, dialog.combo()->currentText()));
        }), QStringLiteral("ms"), 50);
        // Hides the combo's popup before the dialog goes out of scope.
        dialog.combo()->hidePopup();
    }

    int n = 0;
    // The same stepping as the query benchmark; n keeps the last pick, which the "buscar" check
    // reads after the run.
    auto nextName = [&n] { n = (n * 7919 + 13) % 100000; return syntheticName(n); };
    report(QStringLiteral("search by name in the drivers' record set"), timeMs(51, [&] {
        const QString name = nextName();
        // findFirst moves the current record, and the name is then read from that record.
        expect(screen->dataSource()->findFirst(QStringLiteral("nombre"), name)
                   && screen->dataSource()->text(QStringLiteral("nombre")) == name,
               QStringLiteral("the drivers' record set does not find %1").arg(name));
    }), QStringLiteral("ms"), 300);

    auto *buscar = screen->findChild<QPushButton *>(QStringLiteral("buscar"));
    report(QStringLiteral("\"buscar\": dialog filled, name accepted, record shown and painted"), timeMs(9, [&] {
        // Queued before the click: it runs only once events turn inside the dialog that the click
        // opens.
        acceptNextLookup(nextName());
        buscar->click();
        QApplication::processEvents();
        screen->repaint();
        // No message to the operator, and the screen shows the name just picked.
        expect(prompter.messages == 0 && screen->displayBox(1)->text() == syntheticName(n),
               QStringLiteral("the name %1 chosen in the lookup shows %2").arg(syntheticName(n), screen->displayBox(1)->text()));
    }), QStringLiteral("ms"), 300);
    // This process holds the synthetic database's build and every section run before: not the
    // program's memory, which the startup section measures on the program itself.
    window.close();
});

} // namespace
} // namespace zolb::bench
