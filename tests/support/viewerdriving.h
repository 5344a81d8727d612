#pragma once

// The operator's steps around the extract viewer: finding a stored extract and opening it, answering the
// reprint's dialogs.
#include "screens/query/consulta.h"
#include "screens/query/impresion.h"
#include "shell/mainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace zolb::test {

// Acts on the next modal dialog as the operator would, once it is shown; no longer once owner is gone.
inline void whenDialogShows(std::function<void(QWidget *)> act, QObject *owner = nullptr)
{
    auto *timer = new QTimer(owner);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

inline void click(QWidget *dialog, const char *button)
{
    QTest::mouseClick(dialog->findChild<QAbstractButton *>(QLatin1String(button)), Qt::LeftButton);
}

// The extract searched by its number in the query screen and its row clicked: the viewer it opens, or
// null when the search found nothing. The window must know both screens.
inline screens::Impresion *openInViewer(shell::MainWindow &window, const QString &number)
{
    auto *consulta = qobject_cast<screens::Consulta *>(window.showScreen(ui::ScreenId::Consulta));
    consulta->box(0)->setText(number);
    QTest::mouseClick(consulta->findChild<QToolButton *>(QStringLiteral("Command1(0)")), Qt::LeftButton);
    QTableWidget *grid = consulta->grid();
    if (!grid->item(0, 0))
        return nullptr;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 0)).center());
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
    return qobject_cast<screens::Impresion *>(window.findScreen(ui::ScreenId::Impresion));
}

// The operator reprints with the dialogs' own choices: the logos as they are, the chosen printer.
inline void reprint(screens::Impresion *viewer)
{
    whenDialogShows([](QWidget *logos) {
        click(logos, "Command1");
        whenDialogShows([](QWidget *form6) { click(form6, "Command1(0)"); });
    });
    QTest::mouseClick(viewer->findChild<QPushButton *>(QStringLiteral("imprimir")), Qt::LeftButton);
}

} // namespace zolb::test
