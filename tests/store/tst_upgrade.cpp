#include "store/collation.h"
#include "store/database.h"
#include "store/datasource.h"
#include "store/schema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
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
