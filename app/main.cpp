#include "app/mainwindow.h"
#include "app/programfolder.h"
#include "app/prompter.h"
#include "app/screencatalog.h"
#include "app/session.h"
#include "output/printers.h"
#include "store/serverdatabase.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZOLB"));

    zolb::MessageBoxPrompter prompter;
    zolb::Session session;
    session.modo = 0;
    session.ruta = zolb::programFolder();
    session.prompter = &prompter;
    zolb::output::Printers printers(session);
    session.printers = &printers;

    const QString connection = QStringLiteral("zolb");
    const zolb::store::OpenResult opened = zolb::store::openConfiguredDatabase(session.ruta, connection);
    session.database = zolb::store::Database(connection, [&prompter](const QString &message) {
        prompter.message(QApplication::activeWindow(), message, zolb::MessageIcon::Critical);
    });

    zolb::MainWindow window(session);
    session.screens = &window;
    zolb::registerScreens(window);
    window.setDatabaseAvailable(opened.usable());
    window.show();
    if (!opened.message.isEmpty())
        prompter.message(&window, opened.message, opened.usable() ? zolb::MessageIcon::Warning : zolb::MessageIcon::Critical);
    return application.exec();
}
