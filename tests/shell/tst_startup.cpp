#include "base/installationsettings.h"
#include "base/settingsfile.h"
#include "store/database.h"
#include "support/testfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// Starts the real program on a program folder and looks at what it leaves there.
class TestStartup : public QObject
{
    Q_OBJECT

private:
    static void start(QProcess &program, const QString &ruta, const QString &loadAll = QString())
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!loadAll.isEmpty())
            environment.insert(QStringLiteral("ZOLB_CARGAR_BIBLIOTECAS"), loadAll);
        environment.insert(QStringLiteral("ZOLB_RUTA"), ruta);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(ZOLB_EXECUTABLE), {});
        QVERIFY(program.waitForStarted());
    }

    static void stop(QProcess &program)
    {
        program.kill();
        program.waitForFinished();
    }

    // A machine with no display: no X or Wayland server named, no Qt platform chosen.
    static QProcessEnvironment withoutDisplay(const QString &ruta)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("ZOLB_RUTA"), ruta);
        return environment;
    }

    struct Finished {
        bool ended = false;
        QProcess::ExitStatus status = QProcess::CrashExit;
        int code = -1;
        QString out;
        QString err;
    };
    // Runs the program to its end; one still running after a while (a window it opened) is stopped.
    static Finished run(const QStringList &arguments, const QProcessEnvironment &environment)
    {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(ZOLB_EXECUTABLE), arguments);
        Finished finished;
        finished.ended = program.waitForStarted() && program.waitForFinished(30000);
        if (!finished.ended)
            stop(program);
        finished.status = program.exitStatus();
        finished.code = program.exitCode();
        finished.out = QString::fromLocal8Bit(program.readAllStandardOutput());
        finished.err = QString::fromLocal8Bit(program.readAllStandardError());
        return finished;
    }

    // The libraries the program opens on first use, as soname and Debian package.
    static QList<QPair<QString, QString>> onDemandLibraries()
    {
        QList<QPair<QString, QString>> libraries;
        for (const QString &entry : QStringLiteral(ZOLB_ON_DEMAND_LIBRARIES).split(u',', Qt::SkipEmptyParts))
            libraries.append({ entry.section(u'=', 0, 0), entry.section(u'=', 1) });
        return libraries;
    }

    // A folder that the dynamic loader searches first, where each named library is a file that is no
    // library: opening it fails as opening a library that is not installed does.
    static bool writeBrokenLibraries(const QString &folder, const QStringList &sonames)
    {
        for (const QString &soname : sonames) {
            QFile file(QDir(folder).filePath(soname));
            if (!file.open(QIODevice::WriteOnly) || file.write("not a library\n") < 0)
                return false;
        }
        return true;
    }

private slots:
    // The libraries for documents, printing and signing open on their first use, not at start; asked
    // to, the program opens them all at once, which shows that each one and every function it may
    // call into are there. Those a save reads its document back with are opened ahead of the first
    // save once the window stands idle; the others wait for their use.
    void documentLibrariesOpenOnFirstUse_data()
    {
        QTest::addColumn<QString>("loadAll");
        QTest::newRow("a plain start") << QString();
        QTest::newRow("every library asked for") << QStringLiteral("1");
    }
    void documentLibrariesOpenOnFirstUse()
    {
        QFETCH(QString, loadAll);
#ifndef ZOLB_LAZY_LIBRARIES
        QSKIP("this build links the document libraries at start");
#endif
        // None is among the libraries the program needs to start.
        QProcess objdump;
        objdump.start(QStringLiteral("objdump"), { QStringLiteral("-p"), QStringLiteral(ZOLB_EXECUTABLE) });
        QVERIFY(objdump.waitForFinished(30000) && objdump.exitCode() == 0);
        const QByteArray headers = objdump.readAllStandardOutput();
        QVERIFY(headers.contains("NEEDED"));
        for (const char *library : { "libpoppler-qt6", "libzbar", "libcurl", "libQt6PrintSupport", "libcups" })
            QVERIFY2(!headers.contains(library), library);

        QTemporaryDir dir;
        QProcess program;
        start(program, dir.path(), loadAll);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("zolb.mdb"))), 10000);
        auto mapped = [&program] {
            QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
            return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
        };
        QTRY_VERIFY_WITH_TIMEOUT(mapped().contains("libpoppler-qt6") && mapped().contains("libzbar"), 20000);
        QTest::qWait(300);
        QCOMPARE(program.state(), QProcess::Running);
        const QByteArray libraries = mapped();
        stop(program);
        for (const char *library : { "libcurl", "libQt6PrintSupport", "libcups" })
            QVERIFY2(libraries.contains(library) == !loadAll.isEmpty(), library);
    }

    // The command line answers on a machine with no display, with the usual exit codes: 0 for an
    // answer, 2 for a command line refused; an unknown option never opens the window, display or not.
    void commandLineAnswersWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("display");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("out"); // what standard output holds
        QTest::addColumn<QStringList>("err"); // what standard error holds
        const QStringList usage { "Uso: zolb", "--ruta CARPETA", "--verificar", "--reparar", "-h, --help",
                                  "-v, --version", "Códigos de salida" };
        const QString version = QStringLiteral("zolb " ZOLB_VERSION "\n");
        QTest::newRow("--help") << QStringList { "--help" } << false << 0 << usage << QStringList();
        QTest::newRow("-h among other options") << QStringList { "--verificar", "-h" } << false << 0 << usage
                                                << QStringList();
        QTest::newRow("--version") << QStringList { "--version" } << false << 0 << QStringList { version }
                                   << QStringList();
        QTest::newRow("-v") << QStringList { "-v" } << false << 0 << QStringList { version } << QStringList();
        QTest::newRow("unknown option") << QStringList { "--imprimir" } << false << 2 << QStringList()
                                        << QStringList { "opción desconocida \"--imprimir\"", "zolb --help" };
        QTest::newRow("unknown option, display") << QStringList { "--imprimir" } << true << 2 << QStringList()
                                                 << QStringList { "opción desconocida \"--imprimir\"" };
        QTest::newRow("unknown short option, display") << QStringList { "-x" } << true << 2 << QStringList()
                                                       << QStringList { "opción desconocida \"-x\"" };
        QTest::newRow("a file named, display") << QStringList { "extracto.pdf" } << true << 2 << QStringList()
                                               << QStringList { "argumento inesperado \"extracto.pdf\"" };
        QTest::newRow("--reparar alone") << QStringList { "--reparar" } << false << 2 << QStringList()
                                         << QStringList { "--reparar va junto con --verificar" };
        QTest::newRow("--ruta without a folder") << QStringList { "--ruta" } << false << 2 << QStringList()
                                                 << QStringList { "Falta la carpeta de datos después de --ruta" };
        // A fresh folder still names the example verification site: the check says which file to edit.
        QTest::newRow("--verificar") << QStringList { "--verificar" } << false << 2 << QStringList { "zolb.ini" }
                                     << QStringList();
        QTest::newRow("--verificar --reparar --ruta") << QStringList { "--verificar", "--reparar", "--ruta", "RUTA" }
                                                      << false << 2 << QStringList { "RUTA/zolb.ini" } << QStringList();
        QTest::newRow("the window") << QStringList() << false << 2 << QStringList()
                                    << QStringList { "no hay pantalla", "zolb --verificar" };
        QTest::newRow("the window, --ruta") << QStringList { "--ruta", "RUTA" } << false << 2 << QStringList()
                                            << QStringList { "no hay pantalla" };
    }
    void commandLineAnswersWithoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, display);
        QFETCH(int, exitCode);
        QFETCH(QStringList, out);
        QFETCH(QStringList, err);
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("oficina"));
        QVERIFY(QDir().mkpath(ruta));
        arguments.replaceInStrings(QStringLiteral("RUTA"), ruta);
        out.replaceInStrings(QStringLiteral("RUTA"), ruta);
        QProcessEnvironment environment = withoutDisplay(ruta);
        if (display)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        const Finished finished = run(arguments, environment);

        QVERIFY2(finished.ended, "the program opened its window");
        QCOMPARE(finished.status, QProcess::NormalExit);
        QVERIFY2(finished.code == exitCode, qPrintable(finished.err));
        for (const QString &text : out)
            QVERIFY2(finished.out.contains(text), qPrintable(finished.out));
        for (const QString &text : err)
            QVERIFY2(finished.err.contains(text), qPrintable(finished.err));
        if (exitCode == 2 && out.isEmpty())
            QVERIFY2(finished.out.isEmpty(), qPrintable(finished.out));
        // Only the archive check opens the database.
        QCOMPARE(QFileInfo::exists(QDir(ruta).filePath(QStringLiteral("zolb.mdb"))),
                 arguments.contains(QStringLiteral("--verificar")) && exitCode != 0);
    }

    // Qt's own options reach Qt: a platform named on the command line opens the window without a display.
    void qtOptionsGoToQt()
    {
        QTemporaryDir dir;
        QProcess program;
        program.setProcessEnvironment(withoutDisplay(dir.path()));
        program.start(QStringLiteral(ZOLB_EXECUTABLE), { QStringLiteral("-platform"), QStringLiteral("offscreen") });
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("zolb.mdb"))), 10000);
        QCOMPARE(program.state(), QProcess::Running);
        stop(program);
    }

    // A library opened on first use that cannot be opened ends nothing: the work that needs it says which
    // library and which package are missing, and nothing is done half.
    void libraryThatCannotBeOpenedIsToldAndTheProgramGoesOn()
    {
#ifndef ZOLB_LAZY_LIBRARIES
        QSKIP("this build links the document libraries at start");
#endif
        QTemporaryDir libraries;
        QTemporaryDir dir;
        QString poppler;
        QString popplerPackage;
        for (const auto &[soname, package] : onDemandLibraries()) {
            if (soname.startsWith(QLatin1String("libpoppler-qt6"))) {
                poppler = soname;
                popplerPackage = package;
            }
        }
        QVERIFY2(!poppler.isEmpty() && !popplerPackage.isEmpty(), ZOLB_ON_DEMAND_LIBRARIES);
        QVERIFY(writeBrokenLibraries(libraries.path(), { poppler }));
        QVERIFY(zolb::test::writeInstalledSettings(dir.path()));
        QProcessEnvironment environment = withoutDisplay(dir.path());
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries.path());

        const Finished finished = run({ QStringLiteral("--verificar"), QStringLiteral("--reparar") }, environment);

        QVERIFY(finished.ended);
        QCOMPARE(finished.status, QProcess::NormalExit);
        QVERIFY2(finished.code == 2, qPrintable(finished.out + finished.err));
        for (const QString &text : { QStringLiteral("No se revisó ningún documento"), poppler, popplerPackage })
            QVERIFY2(finished.out.contains(text), qPrintable(finished.out));
        QVERIFY(QDir(dir.filePath(QStringLiteral("pdf"))).isEmpty());
    }

    // Asked to open every such library at start, the program names each one it cannot open and goes on.
    void everyLibraryThatCannotBeOpenedIsNamedAtStart()
    {
#ifndef ZOLB_LAZY_LIBRARIES
        QSKIP("this build links the document libraries at start");
#endif
        // Those that a library of the start links are open before any loader asks for them.
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), { QStringLiteral(ZOLB_EXECUTABLE) });
        QVERIFY(ldd.waitForFinished());
        const QString atStart = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        QTemporaryDir libraries;
        QStringList sonames;
        for (const auto &library : onDemandLibraries()) {
            if (!atStart.contains(library.first + QLatin1Char(' ')))
                sonames.append(library.first);
        }
        QVERIFY(sonames.size() >= 5);
        QVERIFY(writeBrokenLibraries(libraries.path(), sonames));
        QTemporaryDir dir;
        QProcessEnvironment environment = withoutDisplay(dir.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ZOLB_CARGAR_BIBLIOTECAS"), QStringLiteral("1"));
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries.path());
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(ZOLB_EXECUTABLE), {});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("zolb.mdb"))) || program.state() != QProcess::Running,
                                 10000);
        QTest::qWait(300);
        const QProcess::ProcessState state = program.state();
        stop(program);
        const QString said = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(state == QProcess::Running, qPrintable(said));
        for (const QString &soname : sonames)
            QVERIFY2(said.contains(QStringLiteral("no se pudo abrir la biblioteca %1").arg(soname)), qPrintable(said));
    }

    void emptyFolderGetsTheDatabase()
    {
        QTemporaryDir dir;
        QProcess program;
        start(program, dir.path());
        const QString path = dir.filePath(QStringLiteral("zolb.mdb"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 10000);
        QTest::qWait(300);
        QCOMPARE(program.state(), QProcess::Running);
        stop(program);

        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("SELECT consecutivo FROM cextracto")) && query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("0000"));
        // the six of the extracts, the documents still to be made and to be published, the record of acts
        QCOMPARE(db.tables().size(), 9);
    }

    // A first start cut short after placing its database left no settings file: any start that finds none
    // writes it, and one that finds the office's own leaves it byte for byte.
    void aMissingSettingsFileIsWrittenAndAnExistingOneNever_data()
    {
        QTest::addColumn<QByteArray>("office"); // the folder's zolb.ini; empty: none
        QTest::newRow("database placed, settings file never written") << QByteArray();
        QTest::newRow("the office's own file") << QByteArray("; nuestra configuración\r\n[verificacion]\r\n"
                                                             "host=verifica.transportes-sabana.co\r\n"
                                                             "[contactos_expedicion]\r\n"
                                                             "direccion=Calle 26 # 68C-61, Bogotá\r\n");
    }
    void aMissingSettingsFileIsWrittenAndAnExistingOneNever()
    {
        QFETCH(QByteArray, office);
        QTemporaryDir dir;
        QCOMPARE(zolb::store::openProgramDatabase(dir.path(), QStringLiteral("placed")).status,
                 zolb::store::OpenStatus::Created);
        zolb::store::closeDatabase(QStringLiteral("placed"));
        const QString path = zolb::base::SettingsFile::pathIn(dir.path());
        if (!office.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(office);
        }
        QVERIFY(QFile::exists(path) == !office.isEmpty());

        QProcess program;
        start(program, dir.path());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 10000);
        QTest::qWait(300);
        QCOMPARE(program.state(), QProcess::Running);
        stop(program);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        if (!office.isEmpty()) {
            QCOMPARE(file.readAll(), office);
            return;
        }
        // The neutral defaults, which stop every save until the office sets its own.
        const zolb::base::SettingsFile written(path);
        QCOMPARE(written.state(), zolb::base::SettingsFile::State::Read);
        QCOMPARE(written.section(QStringLiteral("verificacion")).value(QStringLiteral("host")),
                 zolb::base::InstallationSettings::kExampleHost);
        QCOMPARE(written.section(QStringLiteral("contactos_expedicion")).value(QStringLiteral("direccion")),
                 zolb::base::InstallationSettings::defaults().issueContacts.address);
        QVERIFY(QFileInfo(path).permissions() & QFile::ReadOther); // as a file written in place
        // Nothing of the writing is left beside it.
        QCOMPARE(QDir(dir.path()).entryList({ QStringLiteral("zolb.ini*") }, QDir::Files),
                 QStringList { QStringLiteral("zolb.ini") });
    }

    void foreignFileKeepsTheProgramRunningAndTheFileIntact()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zolb.mdb"));
        const QByteArray content("Standard Jet DB: an old database this program cannot read");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QProcess program;
        start(program, dir.path());
        QTest::qWait(1500);
        QCOMPARE(program.state(), QProcess::Running); // waiting on its message, not crashed
        stop(program);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
