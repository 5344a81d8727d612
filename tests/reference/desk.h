#pragma once

#include "screens/reference/conductores.h"
#include "screens/reference/contratante.h"
#include "screens/reference/empresa.h"
#include "screens/reference/vehiculos.h"
#include "shell/mainwindow.h"
#include "support/testfolder.h"
#include "support/typing.h"
#include "ui/screenrequests.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace zolb::test {

// The issue screen as the maintenance screens see it: it records what they hand back.
class StandInIssue : public QWidget, public ui::IssueHandBack
{
public:
    QStringList calls;

    void contratanteSaved(const ui::ContratanteHandBack &v) override
    {
        calls << QStringList { "contratanteSaved", v.razon, v.contrato, v.rep_legal, v.ced_rep, v.direccion, v.telefonos }.join(u'|');
    }
    void vehiculoSaved(const ui::VehiculoHandBack &v) override
    {
        calls << QStringList { "vehiculoSaved", v.modelo, v.marca, v.num_int, v.tarjeta_op, v.clase, v.fecha_op }.join(u'|');
    }
    void conductorSaved(const ui::ConductorHandBack &v) override
    {
        calls << QStringList { "conductorSaved", v.nombre, v.licencia, v.fecha_v }.join(u'|');
    }
    void contratanteCancelled() override { calls << QStringLiteral("contratanteCancelled"); }
    void vehiculoCancelled() override { calls << QStringLiteral("vehiculoCancelled"); }
    void conductorCancelled() override { calls << QStringLiteral("conductorCancelled"); }
};

// A program folder with the main window shown, the reference screens and a stand-in issue screen.
struct Desk {
    TestFolder folder;
    shell::MainWindow window { folder.session };
    StandInIssue *issue = nullptr;

    Desk()
    {
        folder.session.screens = &window;
        window.registerScreen(ui::ScreenId::Contratante, [](ui::Session &s) { return new screens::Contratante(s); });
        window.registerScreen(ui::ScreenId::Conductores, [](ui::Session &s) { return new screens::Conductores(s); });
        window.registerScreen(ui::ScreenId::Vehiculos, [](ui::Session &s) { return new screens::Vehiculos(s); });
        window.registerScreen(ui::ScreenId::Empresa, [](ui::Session &s) { return new screens::Empresa(s); });
        window.registerScreen(ui::ScreenId::Expedicion, [this](ui::Session &) {
            issue = new StandInIssue;
            issue->setWindowTitle(QStringLiteral("EXPEDICION"));
            return issue;
        });
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the main window did not become active");
    }

    ScriptedPrompter &prompter() { return folder.prompter; }
    ui::Session &session() { return folder.session; }

    screens::ReferenceScreen *show(ui::ScreenId id) { return qobject_cast<screens::ReferenceScreen *>(window.showScreen(id)); }
};

inline QPushButton *button(QWidget *screen, const char *name)
{
    return screen->findChild<QPushButton *>(QLatin1String(name));
}

// Clicks a button with the mouse, so the focus leaves the box it was in first.
inline void press(QWidget *screen, const char *name)
{
    QPushButton *b = button(screen, name);
    QVERIFY2(b && b->isVisible(), name);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Types each text into the box holding the focus and moves on with Enter, as the operator does.
inline void typeFields(const QStringList &texts)
{
    for (const QString &text : texts) {
        QWidget *box = QApplication::focusWidget();
        QVERIFY(box);
        typeText(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents(); // the queued move to the next box
        QCoreApplication::processEvents(); // and the checks that leaving a box queues
    }
}

} // namespace zolb::test
