#include "app/settingsfile.h"
#include "output/installationsettings.h"
#include "store/database.h"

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

private slots:
    // The libraries for documents, printing and signing open on their first use, not at start; asked
    // to, the program opens them all at once, which shows that each one and every function it may
    // call into are there.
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
        QTemporaryDir dir;
        QProcess program;
        start(program, dir.path(), loadAll);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("zolb.mdb"))), 10000);
        QTest::qWait(300);
        QCOMPARE(program.state(), QProcess::Running);
        QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        stop(program);
        for (const char *library : { "libpoppler-qt6", "libzbar", "libcurl", "libQt6PrintSupport", "libcups" })
            QVERIFY2(mapped.contains(library) == !loadAll.isEmpty(), library);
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
        const QString path = zolb::SettingsFile::pathIn(dir.path());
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
        const zolb::SettingsFile written(path);
        QCOMPARE(written.state(), zolb::SettingsFile::State::Read);
        QCOMPARE(written.section(QStringLiteral("verificacion")).value(QStringLiteral("host")),
                 zolb::output::InstallationSettings::kExampleHost);
        QCOMPARE(written.section(QStringLiteral("contactos_expedicion")).value(QStringLiteral("direccion")),
                 zolb::output::InstallationSettings::defaults().issueContacts.address);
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
