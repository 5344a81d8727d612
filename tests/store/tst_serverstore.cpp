#include "store/actlog.h"
#include "store/migration.h"
#include "store/pendingdocuments.h"
#include "store/serverdatabase.h"
#include "support/pgserver.h"
#include "support/testfolder.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace zolb;
using namespace zolb::store;

namespace {

int g_databases = 0;

// A program folder whose zolb.ini names a new, empty database on the test server.
struct ServerFolder {
    QTemporaryDir dir;
    QString database = QStringLiteral("tienda_%1").arg(++g_databases);
    zolb::base::StoreSettings settings;

    ServerFolder()
    {
        test::PgServer &server = test::PgServer::shared();
        settings = server.storeSettings(database);
        if (server.createDatabase(database))
            zolb::base::writeStoreSettings(dir.path(), settings);
    }
    ~ServerFolder() { test::PgServer::shared().dropDatabase(database); }
};


} // namespace

class TestServerStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(test::PgServer::shared().isRunning(), qPrintable(test::PgServer::shared().error()));
    }

    void firstConnectionMakesTheTablesOnce()
    {
        ServerFolder folder;
        QCOMPARE(openConfiguredDatabase(folder.dir.path(), QStringLiteral("a")).status, OpenStatus::Created);
        QCOMPARE(test::scalarOn(QStringLiteral("a"), QStringLiteral("SELECT consecutivo FROM cextracto")).toString(),
            QStringLiteral("0000"));
        closeDatabase(QStringLiteral("a"));
        QCOMPARE(openConfiguredDatabase(folder.dir.path(), QStringLiteral("b")).status, OpenStatus::Opened);
        QCOMPARE(test::scalarOn(QStringLiteral("b"), QStringLiteral("SELECT count(*) FROM cextracto")).toInt(), 1);
        closeDatabase(QStringLiteral("b"));
        // The server is used, never a local file beside it.
        QVERIFY(!QFile::exists(databasePath(folder.dir.path())));
    }

    void aDatabaseWithOtherTablesIsLeftAlone()
    {
        ServerFolder folder;
        QVERIFY(test::PgServer::shared().exec(folder.database, QStringLiteral("CREATE TABLE zolb (otra text)")));
        const OpenResult result = openConfiguredDatabase(folder.dir.path(), QStringLiteral("foreign"));
        QCOMPARE(result.status, OpenStatus::NotOurs);
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("foreign")));
        QVERIFY(test::PgServer::shared().exec(folder.database, QStringLiteral("SELECT otra FROM zolb")));
    }

    void anUnreachableServerIsNamedAndNoFileIsUsed()
    {
        ServerFolder folder;
        zolb::base::StoreSettings away = folder.settings;
        away.port = test::PgServer::shared().port() + 1; // nobody listens there
        QVERIFY(zolb::base::writeStoreSettings(folder.dir.path(), away));
        const OpenResult result = openConfiguredDatabase(folder.dir.path(), QStringLiteral("away"));
        QCOMPARE(result.status, OpenStatus::Failed);
        QVERIFY2(result.message.startsWith(
                     QStringLiteral("No se pudo conectar con el servidor de base de datos PostgreSQL %1")
                         .arg(away.serverName())),
            qPrintable(result.message));
        QVERIFY(result.message.contains(QStringLiteral("no usa el archivo local zolb.mdb")));
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("away")));
        QVERIFY(!QFile::exists(databasePath(folder.dir.path())));
    }

    void thePasswordComesFromTheFileOrTheEnvironment()
    {
        ServerFolder folder;
        const QByteArray passwordFile = qgetenv("PGPASSFILE");
        qunsetenv("PGPASSFILE");
        const OpenResult without = openConfiguredDatabase(folder.dir.path(), QStringLiteral("p"));
        qputenv("PGPASSWORD", test::PgServer::shared().password().toUtf8());
        const OpenResult fromEnvironment = openConfiguredDatabase(folder.dir.path(), QStringLiteral("p"));
        closeDatabase(QStringLiteral("p"));
        qunsetenv("PGPASSWORD");
        qputenv("PGPASSFILE", passwordFile);
        QCOMPARE(without.status, OpenStatus::Failed);
        QVERIFY(without.message.contains(folder.settings.serverName()));
        QVERIFY(fromEnvironment.usable());
        QVERIFY(openConfiguredDatabase(folder.dir.path(), QStringLiteral("p")).usable());
        closeDatabase(QStringLiteral("p"));

        // A password written into zolb.ini is refused rather than used.
        QSettings(QDir(folder.dir.path()).filePath(QStringLiteral("zolb.ini")), QSettings::IniFormat)
            .setValue(QStringLiteral("base_de_datos/clave"), test::PgServer::shared().password());
        const OpenResult refused = openConfiguredDatabase(folder.dir.path(), QStringLiteral("p"));
        QCOMPARE(refused.status, OpenStatus::Failed);
        QVERIFY(refused.message.startsWith(QStringLiteral("zolb.ini no debe guardar la contraseña")));
    }

    void aFileIsCopiedWholeToAnEmptyServerDatabase()
    {
        test::TestFolder file; // the SQLite file of a program folder
        QVERIFY(file.isValid());
        QVERIFY(file.exec(QStringLiteral("INSERT INTO empresa (nit, razon, direccion_t, resolucion_t, Year) VALUES "
                                         "('900', 'TRANSPORTES ÑANDÚ', 208, '0034', '2014')")));
        QVERIFY(file.exec(QStringLiteral("UPDATE cextracto SET consecutivo = '0451'")));
        QVERIFY(file.exec(QStringLiteral("BEGIN")));
        for (int i = 0; i < 450; ++i)
            QVERIFY(file.exec(
                QStringLiteral(
                    "INSERT INTO zolb (nzolb, fecha_elab, placa, convenio, nombre_con2) VALUES (?, ?, ?, ?, ?)"),
                { QStringLiteral("N%1").arg(i), QStringLiteral("2024-03-05"), QStringLiteral("ABC %1").arg(i % 7),
                    i % 4, i % 3 ? QVariant(QStringLiteral("PEÑA")) : QVariant(QMetaType(QMetaType::QString)) }));
        QVERIFY(file.exec(QStringLiteral("COMMIT")));
        QVERIFY(file.exec(QStringLiteral("DELETE FROM zolb WHERE nzolb = 'N17'")));
        QVERIFY(file.exec(QStringLiteral("INSERT INTO conductores (cedula, nombre) VALUES ('1', 'JOSÉ')")));
        {
            QSqlDatabase db = file.session.database.connection();
            QSqlError error;
            QVERIFY(recordAct(db, ActKind::Issue, QStringLiteral("N1"), QString(), QStringLiteral("ab"), &error));
            QVERIFY(recordAct(db, ActKind::Reprint, QStringLiteral("N1"), reprintDetail(QStringLiteral("OFICINA"), 2),
                              QString(), &error));
            QVERIFY(markDocumentPending(db, QStringLiteral("N2"), &error));
        }

        ServerFolder server;
        QVERIFY(openConfiguredDatabase(server.dir.path(), QStringLiteral("target")).usable());
        {
            QSqlDatabase source = file.session.database.connection();
            QSqlDatabase target = QSqlDatabase::database(QStringLiteral("target"));
            QStringList progress;
            const MigrationResult result
                = migrateToServer(source, target, [&](const QString &table, qint64 done, qint64 total) {
                      progress << QStringLiteral("%1 %2/%3").arg(table).arg(done).arg(total);
                  });
            QVERIFY2(result.ok, qPrintable(result.message));
            QCOMPARE(result.checks.size(), storedTables().size());
            for (const TableCheck &check : result.checks)
                QVERIFY2(check.matches() && !check.sourceSum.isEmpty(), qPrintable(check.table));
            QVERIFY(
                progress.contains(QStringLiteral("zolb 200/449")) && progress.contains(QStringLiteral("zolb 449/449")));
            // The record of acts keeps every entry as it was, so its chain holds on the server.
            QCOMPARE(result.acts, 2);
            const ChainCheck chain = checkActChain(target);
            QCOMPARE(chain.entries, 2);
            QVERIFY(!chain.firstBreak);
            QCOMPARE(pendingDocuments(target), QStringList { QStringLiteral("N2") });
            QCOMPARE(test::scalarOn(QStringLiteral("target"), QStringLiteral("SELECT count(*) FROM zolb WHERE placa = 'ABC 3'"))
                         .toInt(),
                63); // N17 was deleted

            // New rows follow the copied ones, in the same natural order.
            QVERIFY(QSqlQuery(target).exec(QStringLiteral("INSERT INTO zolb (nzolb) VALUES ('NUEVO')")));
            QCOMPARE(
                test::scalarOn(QStringLiteral("target"), QStringLiteral("SELECT nzolb FROM zolb ORDER BY rowid DESC LIMIT 1"))
                    .toString(),
                QStringLiteral("NUEVO"));

            // A target holding data is refused and left as it is.
            const MigrationResult again = migrateToServer(source, target);
            QVERIFY(!again.ok);
            QVERIFY2(again.message.startsWith(QStringLiteral("La base de datos de destino no está vacía")),
                qPrintable(again.message));
            QCOMPARE(test::scalarOn(QStringLiteral("target"), QStringLiteral("SELECT count(*) FROM zolb")).toInt(), 450);
        }
        closeDatabase(QStringLiteral("target"));
    }

    void theMigrationCommandShowsItsProgressAndRefusesATargetWithData()
    {
        test::TestFolder file;
        QVERIFY(file.isValid());
        QVERIFY(file.exec(QStringLiteral("INSERT INTO vehiculos (placa, marca) VALUES ('ABC 123', 'CITROËN')")));
        ServerFolder server;
        QVERIFY(test::writeInstalledSettings(server.dir.path())); // so the archive check after the copy can run
        auto migrate = [&](QString *output) {
            QProcess command;
            command.setProcessChannelMode(QProcess::MergedChannels);
            command.start(QStringLiteral(ZOLB_MIGRAR),
                { file.file(QStringLiteral("zolb.mdb")), QStringLiteral("--carpeta"), server.dir.path() });
            command.waitForFinished(60000);
            *output = QString::fromUtf8(command.readAll());
            return command.exitCode();
        };
        QString output;
        QCOMPARE(migrate(&output), 0);
        QVERIFY2(output.contains(QStringLiteral("vehiculos: 1 de 1 registros"))
                && output.contains(
                    QStringLiteral("vehiculos: 1 registros en el archivo, 1 en el servidor, suma de control igual"))
                && output.contains(QStringLiteral("Copia terminada"))
                && output.contains(QStringLiteral("0 extractos revisados, 0 con documento defectuoso o ausente.")),
            qPrintable(output));
        QCOMPARE(migrate(&output), 1);
        QVERIFY2(output.contains(QStringLiteral(
                     "La base de datos de destino no está vacía (la tabla vehiculos ya tiene 1 registros)")),
            qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(TestServerStore)
#include "tst_serverstore.moc"
