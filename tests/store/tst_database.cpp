#include "store/database.h"
#include "store/schema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace zolb::store;

namespace {

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT

private slots:
    void firstStartCreatesTablesAndCounter()
    {
        QTemporaryDir dir;
        const OpenResult result = openProgramDatabase(dir.path(), QStringLiteral("c1"));
        QCOMPARE(result.status, OpenStatus::Created);
        QVERIFY(result.message.isEmpty());
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("zolb.mdb"))));

        {
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("c1"));
            QStringList tables = db.tables();
            tables.sort();
            QStringList expected = tableNames();
            expected.sort();
            QCOMPARE(tables, expected);

            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("SELECT consecutivo FROM cextracto")));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("0000"));
            QVERIFY(!query.next());
        }
        closeDatabase(QStringLiteral("c1"));

        // The second start opens the same file and adds nothing.
        QCOMPARE(openProgramDatabase(dir.path(), QStringLiteral("c2")).status, OpenStatus::Opened);
        {
            QSqlQuery again(QSqlDatabase::database(QStringLiteral("c2")));
            QVERIFY(again.exec(QStringLiteral("SELECT count(*) FROM cextracto")) && again.next());
            QCOMPARE(again.value(0).toInt(), 1);
        }
        closeDatabase(QStringLiteral("c2"));
    }

    void foreignFileIsRefusedAndLeftUntouched_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("otherSqlite");
        QTest::newRow("old Access file")
            << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00 and more", 30) << false;
        QTest::newRow("damaged") << QByteArray("SQLite format 3\0garbage garbage garbage", 40) << false;
        QTest::newRow("another program's SQLite database") << QByteArray() << true;
        QTest::newRow("empty file") << QByteArray() << false;
    }
    void foreignFileIsRefusedAndLeftUntouched()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, otherSqlite);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zolb.mdb"));
        if (otherSqlite) {
            QSqlDatabase other
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(path);
            QVERIFY(other.open());
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("CREATE TABLE zolb (nzolb TEXT)")));
            other.close();
            other = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("other"));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const QByteArray before = fileHash(path);
        const qint64 sizeBefore = QFileInfo(path).size();

        const OpenResult result = openProgramDatabase(dir.path(), QStringLiteral("foreign"));
        QCOMPARE(result.status, OpenStatus::NotOurs);
        QVERIFY(!result.usable());
        QVERIFY(result.message.contains(QStringLiteral("no es una base de datos de este programa")));
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("foreign")));
        QCOMPARE(QFileInfo(path).size(), sizeBefore);
        QCOMPARE(fileHash(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("zolb.mdb") });
    }

    void uncreatableFolderIsReported()
    {
        const OpenResult result
            = openProgramDatabase(QStringLiteral("/nonexistent/zolb-folder"), QStringLiteral("none"));
        QCOMPARE(result.status, OpenStatus::Failed);
        QVERIFY(result.message.startsWith(QStringLiteral("No se pudo crear la base de datos")));
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
