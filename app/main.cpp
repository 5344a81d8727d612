#include "app/mainwindow.h"
#include "app/programfolder.h"
#include "app/prompter.h"
#include "app/screenlook.h"
#include "app/screencatalog.h"
#include "app/session.h"
#include "issue/archive.h"
#include "issue/archivecommand.h"
#include "output/installationsettings.h"
#include "output/printers.h"
#include "output/publicationservice.h"
#include "store/pendingdocuments.h"
#include "store/serverdatabase.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTextStream>
#include <QTimer>

#include <future>
#include <memory>

namespace {

// "zolb --verificar [--reparar]": the archive check, without a window.
int runArchiveCheck(int argc, char *argv[])
{
    // Drawing a PDF needs no display; the check also runs on a server or over ssh.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream progress(stderr);
    const zolb::ProgramFolderChoice folder = zolb::chooseProgramFolder();
    QString problem;
    if (!zolb::prepareProgramFolder(folder, &problem)) {
        progress << problem << Qt::endl;
        return 2;
    }
    const QStringList arguments = zolb::withoutFolderOption(QCoreApplication::arguments());
    return zolb::issue::runArchiveCommand(folder.ruta, zolb::issue::wantsRepair(arguments), out, progress);
}

bool asksForArchiveCheck(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return zolb::issue::isArchiveCommand(arguments);
}

} // namespace

int main(int argc, char *argv[])
{
    if (asksForArchiveCheck(argc, argv))
        return runArchiveCheck(argc, argv);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZOLB"));
    zolb::applyScreenStyle();
    // The system's fonts are looked up on a thread of their own while the program opens its store:
    // the window's first text waited for them.
    std::future<void> fonts = std::async(std::launch::async, [] { QFontDatabase::families(); });

    zolb::MessageBoxPrompter prompter;
    const zolb::ProgramFolderChoice folder = zolb::chooseProgramFolder();
    QString problem;
    if (!zolb::prepareProgramFolder(folder, &problem)) {
        QTextStream(stderr) << problem << Qt::endl;
        prompter.message(nullptr, problem, zolb::MessageIcon::Critical);
        return 2;
    }
    zolb::WindowPictures pictures = zolb::WindowPictures::readFrom(folder.ruta, zolb::MainWindow::pictureFiles());
    zolb::Session session;
    session.ruta = folder.ruta;
    session.prompter = &prompter;
    zolb::output::Printers printers(session);
    session.printers = &printers;

    // Every start that finds no settings file writes one, never over an existing one: a first start cut
    // short after placing its database left the folder without it.
    zolb::output::InstallationSettings::writeDefaultsIfMissing(session.ruta);
    const QString connection = QStringLiteral("zolb");
    const zolb::store::OpenResult opened = zolb::store::openConfiguredDatabase(session.ruta, connection);
    session.database = zolb::store::Database(connection, [&prompter](const QString &message) {
        prompter.message(QApplication::activeWindow(), message, zolb::MessageIcon::Critical);
    });

    zolb::MainWindow window(session, std::move(pictures));
    session.screens = &window;
    zolb::registerScreens(window);
    window.setDatabaseAvailable(opened.usable());
    window.show();
    // Whatever the window does not need waits until it is on screen: the start's messages, the upload queue
    // and the documents still to be made.
    std::unique_ptr<zolb::output::PublicationService> publication;
    QTimer::singleShot(0, &window, [&] {
        if (!opened.message.isEmpty())
            prompter.message(&window, opened.message,
                             opened.usable() ? zolb::MessageIcon::Warning : zolb::MessageIcon::Critical);
        // Uploads to the verification site; only a database that can be written keeps their queue.
        const bool writable = opened.status == zolb::store::OpenStatus::Opened
            || opened.status == zolb::store::OpenStatus::Created;
        if (writable) {
            publication = std::make_unique<zolb::output::PublicationService>(session.database, session.ruta);
            session.publication = publication.get();
            QObject::connect(publication.get(), &zolb::output::PublicationService::waitingChanged, &window,
                             &zolb::MainWindow::setPublicationsWaiting);
            window.setPublicationsWaiting(publication->waitingCount());
        }
        if (opened.status == zolb::store::OpenStatus::Opened) {
            const QStringList unmade = zolb::store::pendingDocuments(session.database.connection());
            const QString documents = zolb::issue::remakeDocumentsAtStart(session.database, session.ruta);
            if (!documents.isEmpty())
                prompter.message(&window, documents, zolb::MessageIcon::Warning);
            // Documents made only now were never published.
            const QStringList stillUnmade = zolb::store::pendingDocuments(session.database.connection());
            for (const QString &number : unmade) {
                if (!stillUnmade.contains(number) && publication)
                    publication->publish(number);
            }
        }
        if (publication)
            publication->start();
    });
    const int status = application.exec();
    session.publication = nullptr;
    return status;
}
