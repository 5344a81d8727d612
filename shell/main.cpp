#include "base/installationsettings.h"
#include "base/programfolder.h"
#include "delivery/printers.h"
#include "delivery/publicationservice.h"
#include "issue/documentremake.h"
#include "issue/archivecommand.h"
#include "shell/commandline.h"
#include "shell/mainwindow.h"
#include "shell/screencatalog.h"
#include "store/serverdatabase.h"
#include "ui/prompter.h"
#include "ui/screenlook.h"
#include "ui/session.h"
#include "ui/systemprinters.h"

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
    const zolb::base::ProgramFolderChoice folder = zolb::base::chooseProgramFolder();
    QString problem;
    if (!zolb::base::prepareProgramFolder(folder, &problem)) {
        progress << problem << Qt::endl;
        return 2;
    }
    const QStringList arguments = zolb::base::withoutFolderOption(QCoreApplication::arguments());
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
        std::_Exit(zolb::shell::kExitRefused);
    }
}

bool displayNamed(const zolb::shell::CommandLine &line)
{
    return line.platformNamed || qEnvironmentVariableIsSet("QT_QPA_PLATFORM")
        || !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char *argv[])
{
    // Help, the version and a wrong option are answered before anything needs a display.
    const zolb::shell::CommandLine line = zolb::shell::readCommandLine(argumentsOf(argc, argv));
    switch (line.action) {
    case zolb::shell::CommandLine::Action::Help:
        QTextStream(stdout) << zolb::shell::usageText();
        return zolb::shell::kExitAnswered;
    case zolb::shell::CommandLine::Action::Version:
        QTextStream(stdout) << zolb::shell::versionText() << Qt::endl;
        return zolb::shell::kExitAnswered;
    case zolb::shell::CommandLine::Action::Refused:
        QTextStream(stderr) << line.message << Qt::endl;
        return zolb::shell::kExitRefused;
    case zolb::shell::CommandLine::Action::ArchiveCheck:
        return runArchiveCheck(argc, argv);
    case zolb::shell::CommandLine::Action::Window:
        break;
    }
    if (!displayNamed(line)) {
        std::fputs(kNoDisplay, stderr);
        return zolb::shell::kExitRefused;
    }

    g_qtMessages = qInstallMessageHandler(displayMessages);
    QApplication application(argc, argv);
    qInstallMessageHandler(g_qtMessages);
    QApplication::setApplicationName(QStringLiteral("ZOLB"));
    zolb::ui::applyScreenStyle();
    // The system's fonts are looked up on a thread of their own while the program opens its store:
    // the window's first text waited for them.
    std::future<void> fonts = std::async(std::launch::async, [] { QFontDatabase::families(); });

    zolb::ui::MessageBoxPrompter prompter;
    const zolb::base::ProgramFolderChoice folder = zolb::base::chooseProgramFolder();
    QString problem;
    if (!zolb::base::prepareProgramFolder(folder, &problem)) {
        QTextStream(stderr) << problem << Qt::endl;
        prompter.message(nullptr, problem, zolb::ui::MessageIcon::Critical);
        return 2;
    }
    zolb::shell::WindowPictures pictures = zolb::shell::WindowPictures::readFrom(folder.ruta, zolb::shell::MainWindow::pictureFiles());
    zolb::ui::Session session;
    session.ruta = folder.ruta;
    session.prompter = &prompter;
    zolb::delivery::Printers printers(session.ruta, zolb::ui::systemPrinters);
    session.printers = &printers;

    // Every start that finds no settings file writes one, never over an existing one: a first start cut
    // short after placing its database left the folder without it.
    zolb::base::InstallationSettings::writeDefaultsIfMissing(session.ruta);
    const QString connection = QStringLiteral("zolb");
    const zolb::store::OpenResult opened = zolb::store::openConfiguredDatabase(session.ruta, connection);
    session.database = zolb::store::Database(connection, [&prompter](const QString &message) {
        prompter.message(QApplication::activeWindow(), message, zolb::ui::MessageIcon::Critical);
    });

    zolb::shell::MainWindow window(session, std::move(pictures));
    session.screens = &window;
    zolb::shell::registerScreens(window);
    window.setDatabaseAvailable(opened.usable());
    window.show();
    // What the first save loads on first use is readied while the operator fills in the first screen.
    if (opened.status == zolb::store::OpenStatus::Opened || opened.status == zolb::store::OpenStatus::Created)
        window.warmUpForSavesWhenIdle();
    // Whatever the window does not need waits until it is on screen: the start's messages, the upload queue
    // and the documents still to be made.
    std::unique_ptr<zolb::delivery::PublicationService> publication;
    QTimer::singleShot(0, &window, [&] {
        if (!opened.message.isEmpty())
            prompter.message(&window, opened.message,
                             opened.usable() ? zolb::ui::MessageIcon::Warning : zolb::ui::MessageIcon::Critical);
        // Uploads to the verification site; only a database that can be written keeps their queue.
        const bool writable = opened.status == zolb::store::OpenStatus::Opened
            || opened.status == zolb::store::OpenStatus::Created;
        if (writable) {
            publication = std::make_unique<zolb::delivery::PublicationService>(session.database, session.ruta);
            session.publication = publication.get();
            QObject::connect(publication.get(), &zolb::delivery::PublicationService::waitingChanged, &window,
                             &zolb::shell::MainWindow::setPublicationsWaiting);
            window.setPublicationsWaiting(publication->waitingCount());
        }
        if (opened.status == zolb::store::OpenStatus::Opened) {
            // Documents made only now were never published: each is queued once in its place.
            const QString documents =
                zolb::issue::remakeDocumentsAtStart(session.database, session.ruta, publication.get());
            if (!documents.isEmpty())
                prompter.message(&window, documents, zolb::ui::MessageIcon::Warning);
        }
        if (publication)
            publication->start();
        // Papers lapsed or lapsing soon are counted in the status line; nothing stops the operator.
        if (opened.usable())
            window.countPapersLapsing(QDate::currentDate());
    });
    const int status = application.exec();
    session.publication = nullptr;
    return status;
}
