#include "store/actlog.h"
#include "store/collation.h"
#include "store/database.h"
#include "store/datasource.h"
#include "store/schema.h"
#include "store/serverdatabase.h"
#include "support/pgserver.h"
#include "support/testfolder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace zolb::store;

namespace {

// A file as the first version of the program made it: every text column declared with the
// program's own collation, which other tools do not know.
bool writeFirstVersionFile(const QString &path, const QStringList &extraStatements = {})
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("first"));
        db.setDatabaseName(path);
        ok = db.open() && registerTextCollation(db);
        QStringList statements { QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId),
            QStringLiteral("PRAGMA user_version = 1") };
        for (const QString &table : tableNames()) {
            QStringList columns;
            for (const QString &column : columnNames(table))
                columns << column
                        + (isTextColumn(table, column) ? QStringLiteral(" TEXT COLLATE ZOLB_NOCASE")
                                                       : QStringLiteral(" INTEGER"));
            statements << QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columns.join(QLatin1Char(',')));
        }
        statements
            << QStringLiteral("CREATE UNIQUE INDEX zolb_nzolb ON zolb(nzolb)")
            << QStringLiteral("CREATE INDEX conductores_nombre ON conductores(nombre)")
            << QStringLiteral("INSERT INTO cextracto (consecutivo) VALUES ('0042')")
            << QStringLiteral(
                   "INSERT INTO conductores (cedula, nombre) VALUES ('1', 'PEÑA LUIS'), ('2', 'ANA'), ('3', 'ÑUSTES')")
            << QStringLiteral("DELETE FROM conductores WHERE cedula = '2'")
            << QStringLiteral("INSERT INTO zolb (nzolb, placa, convenio) VALUES ('N0042', 'ABC 123', 3)")
            << extraStatements;
        QSqlQuery query(db);
        for (const QString &statement : std::as_const(statements))
            ok = ok && query.exec(statement);
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("first"));
    return ok;
}

QString sqlite3(const QString &path, const QString &script)
{
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("sqlite3"), { QStringLiteral("-batch"), path });
    shell.write(script.toUtf8());
    shell.closeWriteChannel();
    if (!shell.waitForFinished())
        return QStringLiteral("sqlite3 no arranca: ") + shell.errorString();
    return QString::fromUtf8(shell.readAll()).trimmed();
}

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void aFirstVersionFileIsUpgradedInPlace()
    {
        QTemporaryDir dir;
        const QString path = databasePath(dir.path());
        QVERIFY(writeFirstVersionFile(path));
        QVERIFY(sqlite3(path, QStringLiteral("SELECT nombre FROM conductores ORDER BY nombre;\n"))
                    .contains(QLatin1String("no such collation")));

        QCOMPARE(openProgramDatabase(dir.path(), QStringLiteral("upgraded")).status, OpenStatus::Opened);
        {
            // Rows, their order (row identities) and the counter are kept; searches still ignore case.
            Database database(QStringLiteral("upgraded"));
            DataSource drivers(database);
            drivers.setRecordSource(RecordSource::whereStartsWith(
                QStringLiteral("conductores"), QStringLiteral("nombre"), QStringLiteral("ñ")));
            QVERIFY(drivers.refresh());
            QCOMPARE(drivers.recordCount(), 1);
            QCOMPARE(drivers.text(QStringLiteral("cedula")), QStringLiteral("3"));
            QSqlQuery query(database.connection());
            QVERIFY(query.exec(QStringLiteral("SELECT rowid FROM conductores ORDER BY rowid")));
            QVERIFY(query.next() && query.value(0).toInt() == 1);
            QVERIFY(query.next() && query.value(0).toInt() == 3);
        }
        closeDatabase(QStringLiteral("upgraded"));

        QCOMPARE(sqlite3(path, QStringLiteral("PRAGMA integrity_check;\nPRAGMA user_version;\n")),
            QStringLiteral("ok\n%1").arg(kSchemaVersion));
        QCOMPARE(sqlite3(path,
                     QStringLiteral(
                         "SELECT nombre FROM conductores ORDER BY nombre;\nSELECT consecutivo FROM cextracto;\n")),
            QStringLiteral("PEÑA LUIS\nÑUSTES\n0042"));
        // The extract numbers stay unique, now for any tool too.
        QVERIFY(sqlite3(path, QStringLiteral("INSERT INTO zolb (nzolb) VALUES ('n0042');\n"))
                    .contains(QLatin1String("UNIQUE")));

        // The second start finds nothing to do.
        const QByteArray upgraded = fileHash(path);
        QCOMPARE(openProgramDatabase(dir.path(), QStringLiteral("again")).status, OpenStatus::Opened);
        closeDatabase(QStringLiteral("again"));
        QCOMPARE(fileHash(path), upgraded);
    }

    // Entries recorded before the database role was kept verify as they always did, beside new ones.
    void aRecordKeptBeforeTheRoleStillVerifies()
    {
        QTemporaryDir dir;
        const QString path = databasePath(dir.path());
        QVERIFY(openProgramDatabase(dir.path(), QStringLiteral("made")).usable());
        closeDatabase(QStringLiteral("made"));
        const QString first = QStringLiteral("3dad092cc0cf17a942e64cea297282cec9392601d1f2a721d301ba8e8a6086b8");
        QCOMPARE(sqlite3(path, QStringLiteral(
                     "DROP TABLE registro_actos;\n"
                     "CREATE TABLE registro_actos (seq INTEGER PRIMARY KEY, nzolb TEXT, acto TEXT NOT NULL, momento "
                     "TEXT NOT NULL, usuario TEXT, equipo TEXT, detalle TEXT, sha256_pdf TEXT, hash_anterior TEXT, "
                     "hash TEXT NOT NULL);\n"
                     "INSERT INTO registro_actos VALUES (1, 'N0042', 'EXPEDICION', '2024-03-05T10:00:00.000-05:00', "
                     "'ana', 'oficina', '', 'ab', '', '%1');\n"
                     "INSERT INTO registro_actos VALUES (2, 'N0042', 'REIMPRESION', '2024-03-06T11:30:00.000-05:00', "
                     "'ana', 'oficina', '{\"copias\":1,\"impresora\":\"OFICINA\"}', '', '%1', "
                     "'a7531e92a55d1d545af1aff1bd97036901d1f70762268820234a0052019bd741');\n")
                                   .arg(first)),
                 QString());

        QCOMPARE(openProgramDatabase(dir.path(), QStringLiteral("kept")).status, OpenStatus::Opened);
        {
            QSqlDatabase db = Database(QStringLiteral("kept")).connection();
            QCOMPARE(checkActChain(db).entries, 2);
            QVERIFY(!checkActChain(db).firstBreak);
            QSqlError error;
            QVERIFY(recordAct(db, ActKind::Reprint, QStringLiteral("N0042"), reprintDetail(QStringLiteral("OFICINA"), 3),
                              QString(), &error));
            const ChainCheck chain = checkActChain(db);
            QCOMPARE(chain.entries, 3);
            QVERIFY2(!chain.firstBreak, qPrintable(chain.firstBreak ? chain.firstBreak->problem : QString()));
            const auto acts = actsOf(db, QStringLiteral("N0042"));
            QVERIFY(acts && acts->size() == 3);
            QCOMPARE(describeDetail(acts->at(1)), QStringLiteral("impresora OFICINA, 1 copia"));
            QCOMPARE(describeDetail(acts->at(2)), QStringLiteral("impresora OFICINA, 3 copias"));
        }
        closeDatabase(QStringLiteral("kept"));
    }

    // A store as the program made it before the vehicle kept its papers' dates, on either back end: opened, it
    // gains the four columns, empty, and keeps every row, value and order; opened again it changes nothing.
    void aStoreWithoutThePapersGainsThemInPlace_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("sqlite") << false;
        QTest::newRow("postgresql") << true;
    }
    void aStoreWithoutThePapersGainsThemInPlace()
    {
        QFETCH(bool, server);
        QTemporaryDir dir;
        const QString database = QStringLiteral("papeles_%1").arg(QCoreApplication::applicationPid());
        if (server) {
            zolb::test::PgServer &pg = zolb::test::PgServer::shared();
            QVERIFY2(pg.isRunning(), qPrintable(pg.error()));
            QVERIFY(pg.createDatabase(database));
            QVERIFY(zolb::base::writeStoreSettings(dir.path(), pg.storeSettings(database)));
        }
        const QStringList papers { QStringLiteral("fecha_soat"), QStringLiteral("fecha_tecnomecanica"),
                                   QStringLiteral("fecha_rcc"), QStringLiteral("fecha_rce") };
        QVERIFY(openConfiguredDatabase(dir.path(), QStringLiteral("made")).usable());
        {
            // The vehicles table as that program declared it, with its rows.
            QSqlDatabase db = Database(QStringLiteral("made")).connection();
            QSqlQuery query(db);
            for (const QString &column : papers)
                QVERIFY2(query.exec(QStringLiteral("ALTER TABLE vehiculos DROP COLUMN %1").arg(column)),
                         qPrintable(query.lastError().text()));
            QVERIFY(query.exec(QStringLiteral("INSERT INTO vehiculos (placa, marca, num_int, tarjeta_op, fecha_op) VALUES "
                                              "('ABC 123', 'CITROËN', '7', 'TOP1', '31/12/2030'), "
                                              "('XYZ 789', 'ÑANDÚ', '8', 'TOP2', '01/02/2024')")));
            QVERIFY(query.exec(QStringLiteral("DELETE FROM vehiculos WHERE placa = 'ABC 123'")));
            QVERIFY(query.exec(QStringLiteral("INSERT INTO vehiculos (placa, fecha_op) VALUES ('ABC 123', '15/06/2025')")));
            QCOMPARE(db.record(QStringLiteral("vehiculos")).count(), 7 + (server ? 1 : 0));
        }
        closeDatabase(QStringLiteral("made"));

        QCOMPARE(openConfiguredDatabase(dir.path(), QStringLiteral("upgraded")).status, OpenStatus::Opened);
        {
            QSqlDatabase db = Database(QStringLiteral("upgraded")).connection();
            const QSqlRecord record = db.record(QStringLiteral("vehiculos"));
            QCOMPARE(record.count(), columnNames(QStringLiteral("vehiculos")).size() + (server ? 1 : 0));
            for (const QString &column : columnNames(QStringLiteral("vehiculos")))
                QVERIFY2(record.indexOf(column) >= 0, qPrintable(column));
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("SELECT placa, marca, num_int, tarjeta_op, fecha_op, fecha_soat, fecha_tecnomecanica, "
                                              "fecha_rcc, fecha_rce FROM vehiculos ORDER BY rowid")));
            QStringList rows;
            while (query.next()) {
                QStringList row;
                for (int c = 0; c < 9; ++c)
                    row << (query.value(c).isNull() ? QStringLiteral("NULL") : query.value(c).toString());
                rows << row.join(QLatin1Char('|'));
            }
            QCOMPARE(rows, (QStringList { "XYZ 789|ÑANDÚ|8|TOP2|01/02/2024|NULL|NULL|NULL|NULL",
                                          "ABC 123|NULL|NULL|NULL|15/06/2025|NULL|NULL|NULL|NULL" }));
            // The papers are kept from now on.
            QVERIFY(query.exec(QStringLiteral("UPDATE vehiculos SET fecha_soat = '01/01/2026' WHERE placa = 'ABC 123'")));
        }
        closeDatabase(QStringLiteral("upgraded"));
        QCOMPARE(openConfiguredDatabase(dir.path(), QStringLiteral("again")).status, OpenStatus::Opened);
        QCOMPARE(zolb::test::scalarOn(QStringLiteral("again"),
                                      QStringLiteral("SELECT fecha_soat FROM vehiculos WHERE placa = 'ABC 123'")).toString(),
                 QStringLiteral("01/01/2026"));
        closeDatabase(QStringLiteral("again"));
        if (server)
            zolb::test::PgServer::shared().dropDatabase(database);
    }

    void aFailedUpgradeLeavesTheFileAsItWas()
    {
        QTemporaryDir dir;
        const QString path = databasePath(dir.path());
        // A table in the way of the rebuild makes the upgrade fail half-way.
        QVERIFY(writeFirstVersionFile(path, { QStringLiteral("CREATE TABLE zolb_nuevo (x)") }));
        const QByteArray before = fileHash(path);
        const OpenResult result = openProgramDatabase(dir.path(), QStringLiteral("blocked"));
        QCOMPARE(result.status, OpenStatus::Failed);
        QVERIFY2(result.message.startsWith(QStringLiteral("No se pudo actualizar la base de datos")),
            qPrintable(result.message));
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("blocked")));
        QCOMPARE(fileHash(path), before);
    }
};

QTEST_GUILESS_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
