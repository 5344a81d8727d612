#include "app/commandline.h"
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

#include <cstdio>
#include <cstdlib>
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

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

const char kNoDisplay[] = "zolb: no hay pantalla donde abrir la ventana del programa (DISPLAY o WAYLAND_DISPLAY).\n"
                          "Sin ventana se puede revisar el archivo: zolb --verificar. Escriba \"zolb --help\" para "
                          "ver las opciones.\n";

// Qt ends the process when no display answers; the operator reads why, and the exit code says it.
QtMessageHandler g_qtMessages = nullptr;
void displayMessages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    g_qtMessages(type, context, text);
    if (type == QtFatalMsg) {
        std::fputs(kNoDisplay, stderr);
        std::_Exit(zolb::kExitRefused);
    }
}

bool displayNamed(const zolb::CommandLine &line)
{
    return line.platformNamed || qEnvironmentVariableIsSet("QT_QPA_PLATFORM")
        || !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char *argv[])
{
    // Help, the version and a wrong option are answered before anything needs a display.
    const zolb::CommandLine line = zolb::readCommandLine(argumentsOf(argc, argv));
    switch (line.action) {
    case zolb::CommandLine::Action::Help:
        QTextStream(stdout) << zolb::usageText();
        return zolb::kExitAnswered;
    case zolb::CommandLine::Action::Version:
        QTextStream(stdout) << zolb::versionText() << Qt::endl;
        return zolb::kExitAnswered;
    case zolb::CommandLine::Action::Refused:
        QTextStream(stderr) << line.message << Qt::endl;
        return zolb::kExitRefused;
    case zolb::CommandLine::Action::ArchiveCheck:
        return runArchiveCheck(argc, argv);
    case zolb::CommandLine::Action::Window:
        break;
    }
    if (!displayNamed(line)) {
        std::fputs(kNoDisplay, stderr);
        return zolb::kExitRefused;
    }

    g_qtMessages = qInstallMessageHandler(displayMessages);
    QApplication application(argc, argv);
    qInstallMessageHandler(g_qtMessages);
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
