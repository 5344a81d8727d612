/*
 * Checks that shell::registerScreens connects every toolbar button to its real screen. Triggering
 * a button must leave an active, maximized subwindow with the expected caption. The Impresion
 * screen, which has no button, must still open by its id. Each test points folder.session.screens
 * at the window before registering, so the screens can reach the window through the session.
 */
#include "shell/mainwindow.h"
#include "shell/screencatalog.h"
#include "support/testfolder.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

using namespace zolb;

// Every toolbar button of the program opens its screen, with its caption.
class TestScreenCatalog : public QObject
{
    Q_OBJECT

private slots:
    void toolbarOpensEveryScreen_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("caption");
        // The caption is the screen's own title, which differs from the button tooltip used as the
        // row name.
        QTest::newRow("CREACION ZOLB") << 2 << "EXPEDICION ZOLB";
        QTest::newRow("CONTRATANTE") << 4 << "BASES DE DATOS CONTRATANTES";
        QTest::newRow("CONDUCTORES") << 6 << "DATOS CONDUCTORES";
        QTest::newRow("VEHICULOS") << 8 << "DATOS BUSES";
        QTest::newRow("EMPRESA") << 10 << "BASE DE DATOS EMPRESA";
        QTest::newRow("IMPRIMIR REVERSO") << 29 << "Impresion Lado Posterior";
        QTest::newRow("CONSULTAS") << 31 << "MODULO DE CONSULTAS";
    }
    void toolbarOpensEveryScreen()
    {
        QFETCH(int, position);
        QFETCH(QString, caption);
        test::TestFolder folder;
        shell::MainWindow window(folder.session);
        // Set before registerScreens, so any screen built later already finds the window in its
        // session.
        folder.session.screens = &window;
        shell::registerScreens(window);
        window.show();
        window.toolbarAction(position)->trigger();
        QMdiSubWindow *active = window.mdiArea()->activeSubWindow();
        QVERIFY(active);
        QCOMPARE(active->windowTitle(), caption);
        QVERIFY(active->isMaximized());
    }

    void theViewerIsKnownThoughNotOnTheToolbar()
    {
        test::TestFolder folder;
        shell::MainWindow window(folder.session);
        folder.session.screens = &window;
        shell::registerScreens(window);
        // openScreen reports success, and findScreen then returns the widget carrying its own
        // caption.
        QVERIFY(window.openScreen(ui::ScreenId::Impresion));
        QCOMPARE(window.findScreen(ui::ScreenId::Impresion)->windowTitle(), QStringLiteral("CONSULTA ZOLB"));
    }
};

QTEST_MAIN(TestScreenCatalog)
#include "tst_screencatalog.moc"
