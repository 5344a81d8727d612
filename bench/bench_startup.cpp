#include "app/mainwindow.h"
#include "app/prompter.h"
#include "app/screencatalog.h"
#include "app/session.h"
#include "bench/harness.h"
#include "store/database.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

namespace zolb::bench {

namespace {

// From opening (or creating) the database to the main window shown and painted.
Register startupSection("startup", [] {
    QTemporaryDir dir;
    int run = 0;
    report(QStringLiteral("start to main window shown (new folder each time)"), timeMs(9, [&] {
        const QString ruta = dir.filePath(QString::number(++run));
        QDir().mkpath(ruta);
        MessageBoxPrompter prompter;
        Session session;
        session.ruta = ruta;
        session.prompter = &prompter;
        const QString connection = QStringLiteral("startup%1").arg(run);
        store::openProgramDatabase(ruta, connection);
        session.database = store::Database(connection);
        MainWindow window(session);
        session.screens = &window;
        registerScreens(window);
        window.show();
        QApplication::processEvents();
        window.close();
        store::closeDatabase(connection);
    }), QStringLiteral("ms"), 300);
});

} // namespace
} // namespace zolb::bench
