/*
 * Times the issue screen over a synthetic session: building it, closing and reopening it from the
 * main window, refilling its hidden plate list when the plate box takes the focus, and filling the
 * contracting-party name list after a key. Each figure is reported in milliseconds against a
 * bound. After the reopen, expect() requires the screen to be visible and to show a 21-character
 * extract number.
 */
#include "bench/harness.h"
#include "bench/synthetic.h"
#include "screens/issue/expedicion.h"
#include "shell/mainwindow.h"
#include "ui/prompter.h"
#include "ui/session.h"

#include <QApplication>
#include <QLabel>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

namespace zolb::bench {

namespace {

// One key as the operator types it into the box.
void typeKey(QWidget *box, Qt::Key key, const QString &text)
{
    // sendEvent delivers the key at once, so the box's handler has finished before timing stops.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(box, &press);
}

Register issueSection("issue", [] {
    SilentPrompter prompter;
    ui::Session session = syntheticSession(prompter);

    report(QStringLiteral("issue screen: load (counter, company, number)"), timeMs(20, [&] {
        screens::Expedicion screen(session);
    }), QStringLiteral("ms"), 200);

    // As the operator does it: the screen closed, then opened again from the main window, shown and painted.
    {
        shell::MainWindow window(session);
        // The session points at this window only inside the block and is cleared before the window
        // is destroyed at its end.
        session.screens = &window;
        window.registerScreen(ui::ScreenId::Expedicion, [](ui::Session &s) { return new screens::Expedicion(s); });
        window.show();
        window.showScreen(ui::ScreenId::Expedicion);
        // The first show's events are handled before timing starts, so they do not count in the
        // figure.
        QApplication::processEvents();
        report(QStringLiteral("issue screen closed and opened again, shown and painted (1,000,000 extracts)"),
               timeMs(20, [&] {
                   window.closeScreen(ui::ScreenId::Expedicion);
                   // Deferred deletions are carried out inside each run, so any screen closed
                   // through deleteLater is really destroyed there and closed screens do not pile
                   // up.
                   QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                   window.showScreen(ui::ScreenId::Expedicion);
                   QApplication::processEvents();
                   // repaint() paints at once instead of queuing it, so painting counts in the
                   // time.
                   window.findScreen(ui::ScreenId::Expedicion)->repaint();
               }),
               QStringLiteral("ms"), 100);
        auto *opened = qobject_cast<screens::Expedicion *>(window.findScreen(ui::ScreenId::Expedicion));
        expect(opened && opened->isVisible() && opened->controls().extractNumber->text().trimmed().size() == 21,
               QStringLiteral("the reopened issue screen does not show a whole extract number"));
        window.close();
        session.screens = nullptr;
    }

    screens::Expedicion screen(session);
    // Found by their object names; findChild gives null for a name it does not find.
    auto *plate = screen.findChild<QLineEdit *>(QStringLiteral("Text3(0)"));
    report(QStringLiteral("issue screen: hidden plate list refilled on focus (100,000 vehicles)"), timeMs(10, [&] {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(plate, &in);
    }), QStringLiteral("ms"), 300);

    // The list is filled from the text before the key: "AL" then a third letter.
    auto *name = screen.findChild<QLineEdit *>(QStringLiteral("Text2(1)"));
    auto *list = screen.findChild<QListWidget *>(QStringLiteral("List1"));
    report(QStringLiteral("issue screen: contracting-party name list, one key after two letters"), timeMs(20, [&] {
        // setText() alone does not fill the list; the key press that follows does, from the text
        // that was already there.
        name->setText(QStringLiteral("AL"));
        typeKey(name, Qt::Key_A, QStringLiteral("A"));
    }), QStringLiteral("ms"), 100);
    std::printf("  (%d names in the list)\n", list->count());
});

} // namespace

} // namespace zolb::bench
