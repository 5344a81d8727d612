/*
 * Checks openProgramDatabase and closeDatabase against real SQLite files in temporary folders: the
 * status and message they return, what files stay in the folder, and whether a refused file keeps
 * every byte. The same executable also runs as a child process. When main sees one of three flags
 * it runs a helper that keeps making first starts, makes a single start, or fakes a start that
 * dies halfway through its scratch database, so the tests can kill real processes or race several
 * of them. The helpers in the anonymous namespace inspect files through their own named QSQLITE
 * connections, each opened in an inner scope and removed afterwards.
 */
#include "store/database.h"
#include "store/schema.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <cstdio>

using namespace zolb::store;

namespace {

// Hashes the whole file with SHA-256 so a test can compare its content before and after without
// keeping the bytes.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // An unopenable or missing file gives an empty array, so a journal that is absent both before
    // and after compares equal.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList scratchFiles(const QString &folder)
{
    // The wildcard covers every suffix, so a scratch database, its -journal and its .lock all
    // count: the dying child below leaves exactly three.
    return QDir(folder).entryList({ QStringLiteral("zolb.mdb.nueva-*") }, QDir::Files);
}

// A whole database: our header, every table, the single counter row. Read-only, so a hot journal
// would make it fail instead of being rolled back.
bool isWholeDatabase(const QString &path, QString *why)
{
    // The connection name differs from every name the tests pass to openProgramDatabase, so this
    // check never replaces one of theirs.
    const QString name = QStringLiteral("whole-check");
    bool whole = false;
    {
        // The inner scope destroys db and query before removeDatabase runs, which Qt needs to drop
        // the connection without a still-in-use warning.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        const bool opened = db.open();
        QSqlQuery query(db);
        // The checks run in order and the first one that fails fills why. The table check uses
        // "less than", so extra tables, like the two beyond tableNames() in the first test, are
        // accepted.
        if (!opened)
            *why = db.lastError().text();
        else if (!query.exec(QStringLiteral("PRAGMA application_id")) || !query.next()
                 || query.value(0).toInt() != kApplicationId)
            *why = QStringLiteral("not our application id: ") + query.lastError().text();
        else if (db.tables().size() < tableNames().size())
            *why = QStringLiteral("tables: ") + db.tables().join(u',');
        else if (!query.exec(QStringLiteral("SELECT count(*) FROM cextracto")) || !query.next()
                 || query.value(0).toInt() != 1)
            *why = QStringLiteral("counter rows");
        else
            whole = true;
    }
    QSqlDatabase::removeDatabase(name);
    return whole;
}

// Makes a first start in one fresh folder after another until it is killed.
int firstStartsUntilKilled(const QString &parent)
{
    // The loop never ends by itself: only the parent's kill stops it. Each round uses a new
    // numbered folder, so every open is a first start.
    for (int round = 0;; ++round) {
        const QString folder = QDir(parent).filePath(QString::number(round));
        QDir().mkpath(folder);
        // The result is ignored, because only the files a kill leaves behind are checked.
        openProgramDatabase(folder, QStringLiteral("child"));
        closeDatabase(QStringLiteral("child"));
    }
}

// One start on folder; exits 0 when it opened a usable database.
int oneStart(const QString &folder)
{
    const OpenResult opened = openProgramDatabase(folder, QStringLiteral("child"));
    closeDatabase(QStringLiteral("child"));
    // The message goes to stderr so the parent's QVERIFY2 can show why a racing start failed.
    if (!opened.usable())
        std::fprintf(stderr, "%s\n", qPrintable(opened.message));
    return opened.usable() ? 0 : 1;
}

// A start that dies while making its scratch database: its claim taken, the scratch and its journal half
// written. Says "listo" once they are there, then waits to be killed.
int diesMakingScratch(const QString &folder)
{
    // The name follows the scratch pattern with this process's pid, so scratchFiles and the
    // store's cleanup both see it.
    const QString scratch
        = QDir(folder).filePath(QStringLiteral("zolb.mdb.nueva-%1-0badcafe").arg(QCoreApplication::applicationPid()));
    // The claim is a QLockFile beside the scratch. It stays on disk when the process is killed,
    // along with the two half-written files.
    QLockFile claim(scratch + QStringLiteral(".lock"));
    // tryLock(0) does not wait. If it fails, no "listo" line is printed and the parent's
    // waitForReadyRead fails.
    if (!claim.tryLock(0))
        return 1;
    for (const QString &name : { scratch, scratch + QStringLiteral("-journal") }) {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write("half a database") < 0)
            return 1;
    }
    std::printf("listo\n");
    // stdout to a pipe is buffered. Without the flush the parent would wait for output that never
    // arrives before the kill.
    std::fflush(stdout);
    // Sleeps forever so the claim is only ever lost by being killed, never by an unlock.
    for (;;)
        QThread::sleep(1);
}

// A copy of a SQLite file caught in the middle of a transaction: the database with its hot journal.
bool copyWithHotJournal(const QString &source, const QString &target)
{
    // A source database gets an open transaction, and the file and its journal are copied to
    // target while that transaction is still running. The source is then rolled back, so only the
    // copy keeps a hot journal.
    const QString name = QStringLiteral("writer");
    bool copied = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(source);
        const bool opened = db.open();
        QSqlQuery query(db);
        // A tiny cache makes the change spill into the file before the commit, as a crash would find it.
        copied = opened && query.exec(QStringLiteral("PRAGMA cache_size = 2")) && db.transaction()
            && query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS relleno (t TEXT)"))
            && query.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                         "WHERE i < 3000) INSERT INTO relleno SELECT hex(randomblob(60)) FROM n"))
            && QFile::exists(source + QStringLiteral("-journal")) && QFile::copy(source, target)
            && QFile::copy(source + QStringLiteral("-journal"), target + QStringLiteral("-journal"));
        // Rolls back only the source; the copies keep the mid-transaction state.
        db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return copied;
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
        // A fresh folder yields Created with an empty message and the file zolb.mdb.
        QCOMPARE(result.status, OpenStatus::Created);
        QVERIFY(result.message.isEmpty());
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("zolb.mdb"))));

        {
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("c1"));
            QStringList tables = db.tables();
            tables.sort();
            // Besides tableNames(), a created database holds two more tables, so the listing is
            // compared sorted against the combined set.
            QStringList expected = tableNames() << QStringLiteral("documento_pendiente") << QStringLiteral("registro_actos");
            expected.sort();
            QCOMPARE(tables, expected);

            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("SELECT consecutivo FROM cextracto")));
            QVERIFY(query.next());
            // The counter starts as the text "0000" and has exactly one row.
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

    // Four kinds of zolb.mdb that are not the program's. None of them may be opened, repaired or
    // replaced.
    void foreignFileIsRefusedAndLeftUntouched_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("otherSqlite");
        QTest::newRow("old Access file")
            << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00 and more", 30) << false;
        // The file starts with the SQLite header text, but the rest is not a valid database.
        QTest::newRow("damaged") << QByteArray("SQLite format 3\0garbage garbage garbage", 40) << false;
        // The content is unused here: otherSqlite builds a real SQLite file instead.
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
            // A valid SQLite file with a table named zolb must still be refused, so a table name
            // alone does not make a file ours.
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("CREATE TABLE zolb (nzolb TEXT)")));
            other.close();
            // The handle is cleared before removeDatabase so no copy of the connection is still
            // alive.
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
        // A refused open leaves no connection registered under the requested name.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("foreign")));
        QCOMPARE(QFileInfo(path).size(), sizeBefore);
        QCOMPARE(fileHash(path), before);
        // Only zolb.mdb remains, so no scratch, journal or lock is left behind either.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("zolb.mdb") });
    }

    void killedFirstStartsLeaveNoneOrAWholeDatabase()
    {
        QTemporaryDir dir;
        int interrupted = 0; // rounds in which the kill caught a creation half-way
        // Twenty rounds, each killing a child after a random 30 to 249 ms, so kills land at
        // different points of a creation.
        for (int round = 0; round < 20; ++round) {
            const QString parent = dir.filePath(QStringLiteral("round%1").arg(round));
            QVERIFY(QDir().mkpath(parent));
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--first-starts"), parent });
            QVERIFY(child.waitForStarted());
            QTest::qSleep(QRandomGenerator::global()->bounded(30, 250));
            child.kill();
            child.waitForFinished();

            const QStringList folders = QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            for (const QString &name : folders) {
                const QString folder = QDir(parent).filePath(name);
                const QString path = QDir(folder).filePath(QStringLiteral("zolb.mdb"));
                // A scratch file left behind means the kill landed inside a creation; the count at
                // the end shows the timing worked.
                if (!scratchFiles(folder).isEmpty())
                    ++interrupted;
                QString why;
                // After any kill, zolb.mdb is either absent or whole, never a partial database.
                QVERIFY2(!QFile::exists(path) || isWholeDatabase(path, &why), qPrintable(folder + u' ' + why));
                QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));

                // Whatever a kill left, the next start recovers it and ends with either Opened or
                // Created.
                const OpenResult later = openProgramDatabase(folder, QStringLiteral("later"));
                QVERIFY2(later.status == OpenStatus::Opened || later.status == OpenStatus::Created,
                         qPrintable(later.message));
                closeDatabase(QStringLiteral("later"));
                QVERIFY2(isWholeDatabase(path, &why), qPrintable(why));
            }
        }
        // If no kill ever hit a creation, the checks above would prove nothing, so that case fails
        // too.
        QVERIFY2(interrupted > 0, "no kill landed inside a creation");
    }

    void simultaneousFirstStartsShareOneDatabase()
    {
        QTemporaryDir dir;
        QList<QProcess *> children;
        // All four children start before any is waited for, so their first starts race on the same
        // folder.
        for (int k = 0; k < 4; ++k) {
            auto *child = new QProcess(this);
            child->start(QCoreApplication::applicationFilePath(), { QStringLiteral("--start"), dir.path() });
            children.append(child);
        }
        for (QProcess *child : std::as_const(children)) {
            QVERIFY(child->waitForFinished(30000));
            // Every racer must exit 0, which oneStart returns only for a usable database; its
            // stderr message explains a failure.
            QVERIFY2(child->exitCode() == 0, child->readAllStandardError().constData());
            delete child;
        }
        QString why;
        QVERIFY2(isWholeDatabase(dir.filePath(QStringLiteral("zolb.mdb")), &why), qPrintable(why));
        // Losers of the race leave no scratch files behind.
        QVERIFY(scratchFiles(dir.path()).isEmpty());
    }

    void leftoversOfDeadStartsAreRemoved()
    {
        QTemporaryDir dir;
        // Leftovers from pid 4242 are backdated by 120 s. The fresh file from pid 4343 is written
        // now. The unrelated name matches the wildcard but not the pid-and-hex form.
        const QStringList old = { QStringLiteral("zolb.mdb.nueva-4242-0badcafe"),
                                  QStringLiteral("zolb.mdb.nueva-4242-0badcafe-journal") };
        const QString fresh = QStringLiteral("zolb.mdb.nueva-4343-12345678");
        const QString unrelated = QStringLiteral("zolb.mdb.nueva-copia-del-lunes");
        for (const QString &name : old + QStringList { fresh, unrelated }) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("half a database");
            file.flush();
            if (old.contains(name) || name == unrelated)
                QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFile::FileModificationTime));
        }

        // A start that is still making its own (written a moment ago) is not disturbed.
        QCOMPARE(openProgramDatabase(dir.path(), QStringLiteral("clean")).status, OpenStatus::Created);
        closeDatabase(QStringLiteral("clean"));
        // The old pair is removed. The fresh file stays because it is young. The unrelated file
        // stays although it is backdated, so age alone does not select a file for removal.
        QCOMPARE(scratchFiles(dir.path()), (QStringList { fresh, unrelated }));

        // Later starts clean up too, not only the first.
        {
            QFile file(dir.filePath(fresh));
            // ReadWrite gives a handle for setFileTime without the truncation that a WriteOnly
            // open implies in Qt.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFile::FileModificationTime));
        }
        // zolb.mdb now exists, so this start is Opened, and it still removes the fresh file once
        // that file is backdated.
        QCOMPARE(openProgramDatabase(dir.path(), QStringLiteral("clean")).status, OpenStatus::Opened);
        closeDatabase(QStringLiteral("clean"));
        QCOMPARE(scratchFiles(dir.path()), QStringList { unrelated });
    }

    // The next start removes a dead start's scratch, journal and claim at once, however young; a start still at
    // work keeps its own, however long it has been at it.
    void scratchOfADeadStartGoesAtOnceAndALiveOnesNever()
    {
        QTemporaryDir dir;
        QProcess dead;
        dead.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--dies-making-scratch"), dir.path() });
        // The "listo" line means the child's scratch, journal and claim all exist.
        QVERIFY(dead.waitForReadyRead(10000));
        QCOMPARE(scratchFiles(dir.path()).size(), 3);
        dead.kill();
        QVERIFY(dead.waitForFinished());

        // This name carries the test process's own pid, which is alive, and the lock below stays
        // held through the open.
        const QString live = QStringLiteral("zolb.mdb.nueva-%1-0000beef").arg(QCoreApplication::applicationPid());
        QLockFile claim(dir.filePath(live + QStringLiteral(".lock")));
        QVERIFY(claim.tryLock(0));
        const QStringList liveFiles = { live, live + QStringLiteral("-journal"), live + QStringLiteral(".lock") };
        for (const QString &name : liveFiles) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (!name.endsWith(QLatin1String(".lock")))
                file.write("half a database");
            // Backdated by 300 s, which is older than the removed leftovers above, so age cannot
            // make a held claim removable.
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-300), QFile::FileModificationTime));
        }

        // Created, because no zolb.mdb exists yet. The dead child's three files are gone and the
        // live start's three remain.
        QCOMPARE(openProgramDatabase(dir.path(), QStringLiteral("after")).status, OpenStatus::Created);
        closeDatabase(QStringLiteral("after"));
        QStringList left = scratchFiles(dir.path());
        left.sort();
        QStringList expected = liveFiles;
        expected.sort();
        QCOMPARE(left, expected);

        // Once that start is done, nothing of it is left either.
        claim.unlock();
        // Once the live files are removed by hand nothing matches, so openProgramDatabase left no
        // scratch of its own.
        for (const QString &name : liveFiles)
            QFile::remove(dir.filePath(name));
        QVERIFY(scratchFiles(dir.path()).isEmpty());
    }

    void hotJournalIsRolledBackOnlyInOurFile_data()
    {
        QTest::addColumn<bool>("ours");
        QTest::newRow("another program's database") << false;
        QTest::newRow("our database") << true;
    }
    void hotJournalIsRolledBackOnlyInOurFile()
    {
        QFETCH(bool, ours);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("origen.db"));
        if (ours) {
            // Our own database is built in a subfolder and copied, so copyWithHotJournal works on
            // a file of the program's own making.
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("base"))));
            QCOMPARE(openProgramDatabase(dir.filePath(QStringLiteral("base")), QStringLiteral("base")).status,
                     OpenStatus::Created);
            closeDatabase(QStringLiteral("base"));
            QVERIFY(QFile::copy(dir.filePath(QStringLiteral("base/zolb.mdb")), source));
        } else {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(source);
            QVERIFY(other.open());
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("CREATE TABLE zolb (nzolb TEXT)")));
            other.close();
            other = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("other"));
        }
        QVERIFY(copyWithHotJournal(source, dir.filePath(QStringLiteral("zolb.mdb"))));
        const QString path = dir.filePath(QStringLiteral("zolb.mdb"));
        const QString journal = path + QStringLiteral("-journal");
        // Both the file and its journal are snapshotted, because a refused file must keep both
        // exactly as found.
        const QByteArray fileBefore = fileBytes(path);
        const QByteArray journalBefore = fileBytes(journal);

        const OpenResult result = openProgramDatabase(dir.path(), QStringLiteral("hot"));
        if (!ours) {
            QCOMPARE(result.status, OpenStatus::NotOurs);
            QVERIFY(result.message.contains(QStringLiteral("No se ha modificado")));
            // For a foreign file the hot journal is not played back: both files stay byte for byte
            // as they were.
            QVERIFY(fileBytes(path) == fileBefore);
            QVERIFY(fileBytes(journal) == journalBefore);
            return;
        }
        // Our own file gets the interrupted change undone and opens with every table.
        QCOMPARE(result.status, OpenStatus::Opened);
        QVERIFY(!QFile::exists(journal));
        // The relleno table was created inside the interrupted transaction, so undoing it removes
        // the table along with its rows.
        QVERIFY(!QSqlDatabase::database(QStringLiteral("hot")).tables().contains(QStringLiteral("relleno")));
        closeDatabase(QStringLiteral("hot"));
    }

    void emptiedByAnOldInterruptedStartIsMadeAfresh()
    {
        // An earlier version built the file in place: a kill after its pages were written left our
        // whole file beside the journal of a new database, and undoing that journal empties the file.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zolb.mdb"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("base"))));
        QCOMPARE(openProgramDatabase(dir.filePath(QStringLiteral("base")), QStringLiteral("base")).status,
                 OpenStatus::Created);
        closeDatabase(QStringLiteral("base"));
        QVERIFY(QFile::copy(dir.filePath(QStringLiteral("base/zolb.mdb")), path));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
            // A separate new database whose journal describes a file that did not exist before its
            // transaction.
            db.setDatabaseName(dir.filePath(QStringLiteral("nueva.db")));
            QVERIFY(db.open());
            QSqlQuery query(db);
            // Spilling a tiny cache syncs the journal, as a commit does before it writes the pages.
            QVERIFY(query.exec(QStringLiteral("PRAGMA cache_size = 2")) && db.transaction());
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE a (t TEXT)")));
            QVERIFY(query.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                              "WHERE i < 3000) INSERT INTO a SELECT hex(randomblob(60)) FROM n")));
            // Puts that journal beside our whole file, so rolling it back empties zolb.mdb.
            QVERIFY(QFile::copy(dir.filePath(QStringLiteral("nueva.db-journal")), path + QStringLiteral("-journal")));
            db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("old"));

        const OpenResult result = openProgramDatabase(dir.path(), QStringLiteral("again"));
        // The emptied file is made afresh, so the status is Created rather than Opened or NotOurs,
        // and the result is whole with no journal.
        QCOMPARE(result.status, OpenStatus::Created);
        closeDatabase(QStringLiteral("again"));
        QString why;
        QVERIFY2(isWholeDatabase(path, &why), qPrintable(why));
        QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));
    }

    void uncreatableFolderIsReported()
    {
        // The folder sits under a directory that does not exist, so nothing can be created and the
        // status is Failed.
        const OpenResult result
            = openProgramDatabase(QStringLiteral("/nonexistent/zolb-folder"), QStringLiteral("none"));
        QCOMPARE(result.status, OpenStatus::Failed);
        QVERIFY(result.message.startsWith(QStringLiteral("No se pudo crear la base de datos")));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // Exactly a flag and a folder select a child role. Any other arguments go to QTest, for
    // example to pick test functions.
    if (argc == 3 && qstrcmp(argv[1], "--first-starts") == 0)
        return firstStartsUntilKilled(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--start") == 0)
        return oneStart(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--dies-making-scratch") == 0)
        return diesMakingScratch(QString::fromLocal8Bit(argv[2]));
    TestDatabase test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_database.moc"
