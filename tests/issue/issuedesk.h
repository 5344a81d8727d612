/*
 * Helpers for GUI tests of the issue screen. IssueDesk makes a program folder, builds the main
 * window on that folder's session, optionally inserts a company row, registers the Expedicion
 * screen, and shows and activates the window. Tests then add rows through the add methods, call
 * open to show the screen, and drive it with typeAndEnter. The free functions find controls by
 * object name and report which widget has the focus. settle runs pending events so that focus
 * moves and the lookups waiting on them finish before the test checks anything.
 */
#pragma once

#include "screens/issue/driversgrid.h"
#include "screens/issue/expedicion.h"
#include "shell/mainwindow.h"
#include "store/values.h"
#include "support/testfolder.h"
#include "support/typing.h"
#include "ui/maskeddateedit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTest>

namespace zolb::test {

// Lets queued focus moves and lookups that wait for the focus to arrive run.
inline void settle()
{
    // Four passes, because a queued focus move can post a lookup that itself needs another pass.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// A date relative to today as the masked boxes store it.
inline QString dmyFromToday(int days)
{
    return store::toDmy(QDate::currentDate().addDays(days));
}

// A program folder with the main window shown and the issue screen registered.
struct IssueDesk {
    // Declared before window so the folder and its session are built first. Members are
    // initialised in declaration order, and the window is constructed from the session.
    TestFolder folder;
    shell::MainWindow window { folder.session };

    // parent: where the program folder is made (the system's temporary folder when empty).
    explicit IssueDesk(bool withCompany = true, const QString &parent = QString())
        : folder(TestFolder::NoPictures, parent)
    {
        // The session points back at the window that shows its screens.
        folder.session.screens = &window;
        if (withCompany)
            addCompany();
        // The factory builds a new Expedicion for the session it is given each time the screen is
        // shown.
        window.registerScreen(ui::ScreenId::Expedicion, [](ui::Session &s) { return new screens::Expedicion(s); });
        window.show();
        QApplication::setActiveWindow(&window);
        // A window that never becomes active only logs a warning and does not fail the test.
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the main window did not become active");
    }

    void addCompany(const QVariant &office = 208, const QString &resolution = QStringLiteral("0034"),
                    const QString &year = QStringLiteral("2014"))
    {
        folder.exec(QStringLiteral("INSERT INTO empresa (nit, razon, direccion_t, resolucion_t, Year) VALUES (?,?,?,?,?)"),
                    { QStringLiteral("900123"), QStringLiteral("TRANSPORTES DE PRUEBA"), office, resolution, year });
    }
    void setCounter(const QString &value)
    {
        // No WHERE clause, so every row of cextracto gets the value.
        folder.exec(QStringLiteral("UPDATE cextracto SET consecutivo = ?"), { value });
    }
    void addContratante(const QString &nit, const QString &razon, const QString &contrato = QStringLiteral("0012"))
    {
        folder.exec(QStringLiteral("INSERT INTO contratante (nit, razon, direccion, telefonos, rep_legal, ced_rep, contrato) "
                                   "VALUES (?,?,?,?,?,?,?)"),
                    { nit, razon, QStringLiteral("CALLE 1"), QStringLiteral("3001234"), QStringLiteral("ANA PEREZ"),
                      QStringLiteral("52000111"), contrato });
    }
    void addVehiculo(const QString &placa, const QString &numInt, const QString &fechaOp)
    {
        folder.exec(QStringLiteral("INSERT INTO vehiculos (placa, modelo, marca, clase, num_int, tarjeta_op, fecha_op) "
                                   "VALUES (?,?,?,?,?,?,?)"),
                    { placa, QStringLiteral("2020"), QStringLiteral("CHEVROLET"), QStringLiteral("BUSETA"), numInt,
                      QStringLiteral("TO-") + numInt, fechaOp });
    }
    void addConductor(const QString &cedula, const QString &nombre, const QString &fechaV)
    {
        folder.exec(QStringLiteral("INSERT INTO conductores (cedula, nombre, licencia, fecha_v) VALUES (?,?,?,?)"),
                    { cedula, nombre, QStringLiteral("LIC") + cedula, fechaV });
    }

    screens::Expedicion *open()
    {
        // qobject_cast yields null if the screen shown is not an Expedicion. settle lets its first
        // focus move finish before the caller types.
        auto *screen = qobject_cast<screens::Expedicion *>(window.showScreen(ui::ScreenId::Expedicion));
        settle();
        return screen;
    }
    // Only looks up a screen already shown; it does not open one.
    screens::Expedicion *issue() const { return qobject_cast<screens::Expedicion *>(window.findScreen(ui::ScreenId::Expedicion)); }
    ScriptedPrompter &prompter() { return folder.prompter; }
    ui::Session &session() { return folder.session; }
};

// Defaults to QLineEdit. Returns null when no child has that name or the child is of another type.
template<typename T = QLineEdit>
T *control(QWidget *screen, const QString &name)
{
    return screen->findChild<T *>(name);
}

inline QWidget *focused()
{
    return QApplication::focusWidget();
}

inline QString focusedName()
{
    // An empty name when no widget has the focus.
    return focused() ? focused()->objectName() : QString();
}

// Clicks into a box, types, and leaves it with Enter, as the operator does.
inline void typeAndEnter(QWidget *screen, const QString &box, const QString &text)
{
    QWidget *w = screen->findChild<QWidget *>(box);
    // On failure QVERIFY2 returns from this function, and the box name is the failure message.
    QVERIFY2(w, qPrintable(box));
    // The mouse reason is used so the screen sees the focus arrive as if the operator clicked.
    w->setFocus(Qt::MouseFocusReason);
    settle();
    typeText(w, text);
    QTest::keyClick(w, Qt::Key_Return);
    settle();
}

} // namespace zolb::test
