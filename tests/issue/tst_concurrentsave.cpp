/*
 * Tests that extracts saved at the same time from several processes or connections never share or
 * skip a number, and that a busy or lost database is waited for, refused in words, or reconnected
 * to. With "--save folder count" main runs saveMany instead of the tests, and the first slot
 * starts four such children on one folder. WriteLockHolder stands in for another computer on a
 * SQLite file by holding a write transaction on a thread of its own. The server-only slot cuts the
 * connection in the middle of an insert with a trigger.
 */
#include "issue/extractstore.h"
#include "issue/numbering.h"
#include "store/dialect.h"
#include "store/serverdatabase.h"
#include "store/values.h"
#include "support/pgserver.h"
#include "support/sampleextract.h"
#include "support/testfolder.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

using namespace zolb;
using issue::ExtractStore;

namespace {

// The shared sample extract under another number, made today.
store::ExtractRecord extract(const QString &nzolb)
{
    // Starts from the shared sample, then sets the given number and today's date.
    store::ExtractRecord r = test::sampleExtract();
    r.nzolb = nzolb;
    r.fecha_elab = QDate::currentDate();
    return r;
}

// One save as the issue screen runs it: the number follows the counter as read, and a number
// taken meanwhile by another computer is recomputed. Gives the retries it needed, or -1.
int saveOnce(ExtractStore &saver, const QString &prefix)
{
    // Each pass rereads the counter, so after NumberTaken the next attempt uses the number after
    // the one another process just took. retries counts the passes that ended in NumberTaken.
    for (int retries = 0;; ++retries) {
        const std::optional<QString> counter = saver.readCounter();
        // A counter that cannot be read ends the save with -1.
        if (!counter)
            return -1;
        // The consecutive is the one after the counter's value, with an unreadable value counting
        // as 0. A counter of "0000" therefore gives "0001", which the tests below expect.
        const QString consecutivo = issue::consecutiveAfter(issue::counterValue(*counter).value_or(0));
        switch (saver.storeNew(extract(prefix + consecutivo), *counter, consecutivo)) {
        case ExtractStore::Outcome::Saved:
            return retries;
        case ExtractStore::Outcome::NumberTaken:
            continue;
        case ExtractStore::Outcome::Failed:
            fprintf(stderr, "%s\n", qPrintable(saver.message()));
            return -1;
        }
    }
}

// Child mode: one computer saving a number of extracts into the store of a program folder.
int saveMany(const QString &ruta, int count)
{
    // Exit code 2 means the store could not be opened; 1 means a save failed. The parent test
    // expects 0.
    if (!store::openConfiguredDatabase(ruta, QStringLiteral("computer")).usable())
        return 2;
    ExtractStore saver(store::Database(QStringLiteral("computer")));
    for (int i = 0; i < count; ++i)
        if (saveOnce(saver, QStringLiteral("208003414202400120")) < 0)
            return 1;
    return 0;
}

// Another computer's program writing the same database file: a connection of its own, on a thread of
// its own, that takes the file's write lock and keeps it until released or until holdFor has passed.
class WriteLockHolder
{
public:
    WriteLockHolder(const QString &ruta, std::chrono::milliseconds holdFor)
    {
        // The thread uses a connection of its own, named "other computer", on the same database
        // file as the folder.
        m_thread = std::thread([this, path = store::databasePath(ruta), holdFor] {
            const QString name = QStringLiteral("other computer");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(path);
                QSqlQuery query(db);
                // BEGIN IMMEDIATE takes the file's write lock at once. The outcome goes to m_taken
                // so that taken() can wait for it.
                const bool taken = db.open() && query.exec(QStringLiteral("BEGIN IMMEDIATE"));
                m_taken.set_value(taken);
                if (taken) {
                    // Holds the lock until release() fulfils m_release or holdFor passes,
                    // whichever comes first.
                    m_release.get_future().wait_for(holdFor);
                    query.exec(QStringLiteral("COMMIT"));
                }
                // The query and the connection handle go out of scope before removeDatabase, so
                // the named connection is no longer in use when it is removed.
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
    }
    // Joins the thread even when a failing check returns from the slot early.
    ~WriteLockHolder() { release(); }

    // True once the other connection holds the lock.
    bool taken() { return m_takenResult.get(); }
    // Can be called more than once: the promise is fulfilled only once, and a joined thread is no
    // longer joinable, so later calls return at once.
    void release()
    {
        if (!m_thread.joinable())
            return;
        if (!m_released)
            m_release.set_value();
        m_released = true;
        m_thread.join();
    }

private:
    std::promise<bool> m_taken;
    // Initialised from m_taken, which is why m_taken has to be declared before it.
    std::future<bool> m_takenResult = m_taken.get_future();
    std::promise<void> m_release;
    bool m_released = false;
    std::thread m_thread;
};

} // namespace

class TestConcurrentSave : public QObject
{
    Q_OBJECT

private slots:
    void computersSavingAtOnceNeverShareOrSkipANumber()
    {
        // Every child opens this folder by its path.
        test::TestFolder folder;
        QVERIFY(folder.isValid());
        // Four children making 40 saves each: 160 extracts in all.
        constexpr int kComputers = 4, kSaves = 40;
        std::vector<std::unique_ptr<QProcess>> computers;
        for (int c = 0; c < kComputers; ++c) {
            computers.push_back(std::make_unique<QProcess>());
            // Forwards each child's stderr, so the message saveOnce prints on a failed save shows
            // in the test output.
            computers.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            computers.back()->start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--save"), folder.path(), QString::number(kSaves) });
        }
        for (auto &computer : computers) {
            QVERIFY(computer->waitForFinished(120000));
            QCOMPARE(computer->exitCode(), 0);
        }
        const int total = kComputers * kSaves;
        // With 160 rows, 160 distinct numbers, the counter at "0160" and numbers running from 0001
        // to 0160, every consecutive was used exactly once.
        QCOMPARE(folder.scalar(QStringLiteral("SELECT count(*) FROM zolb")).toInt(), total);
        QCOMPARE(folder.scalar(QStringLiteral("SELECT count(DISTINCT nzolb) FROM zolb")).toInt(), total);
        QCOMPARE(
            folder.scalar(QStringLiteral("SELECT consecutivo FROM cextracto")).toString(), store::fourDigitText(total));
        // Every consecutive from 0001 on, none skipped.
        QCOMPARE(folder.scalar(QStringLiteral("SELECT max(nzolb) FROM zolb")).toString(),
            QStringLiteral("208003414202400120") + store::fourDigitText(total));
        QCOMPARE(folder.scalar(QStringLiteral("SELECT min(nzolb) FROM zolb")).toString(),
            QStringLiteral("2080034142024001200001"));
    }

    // Held longer than the few seconds an engine waits by default: the save still goes through.
    void busyDatabaseIsWaitedForNotRefused()
    {
        if (test::TestFolder::onServer())
            QSKIP("a server waits for the counter's row lock itself");
        test::TestFolder folder;
        QVERIFY(folder.isValid());
        // Holds the lock for 6 seconds, longer than the default wait that the slot's comment
        // refers to.
        WriteLockHolder other(folder.path(), std::chrono::milliseconds(6000));
        // The lock must really be held before the save starts, or the test would prove nothing.
        QVERIFY(other.taken());
        ExtractStore saver(folder.session.database);
        QCOMPARE(saver.storeNew(extract(QStringLiteral("N0001")), QStringLiteral("0000"), QStringLiteral("0001")),
            ExtractStore::Outcome::Saved);
        other.release();
        QCOMPARE(folder.scalar(QStringLiteral("SELECT nzolb FROM zolb")).toString(), QStringLiteral("N0001"));
        QCOMPARE(folder.scalar(QStringLiteral("SELECT consecutivo FROM cextracto")).toString(), QStringLiteral("0001"));
    }

    // Held past the wait: refused in the operator's words, nothing stored, and the next save works.
    void databaseHeldPastTheWaitIsRefusedInWords()
    {
        if (test::TestFolder::onServer())
            QSKIP("a server waits for the counter's row lock itself");
        test::TestFolder folder;
        QVERIFY(folder.isValid());
        // Lowers the wait to 1 second, and restores it before any check can fail and leave it
        // lowered for later slots.
        const auto usual = store::writeWaitLimit();
        store::setWriteWaitLimit(std::chrono::milliseconds(1000));
        // A two-minute hold, well past the 1-second wait. release() below ends it early.
        WriteLockHolder other(folder.path(), std::chrono::minutes(2));
        QVERIFY(other.taken());
        ExtractStore saver(folder.session.database);
        const ExtractStore::Outcome outcome
            = saver.storeNew(extract(QStringLiteral("N0001")), QStringLiteral("0000"), QStringLiteral("0001"));
        store::setWriteWaitLimit(usual);
        other.release();
        QCOMPARE(outcome, ExtractStore::Outcome::Failed);
        // The 1000-millisecond limit appears as "1 segundo" in the operator's message.
        QCOMPARE(saver.message(),
            QStringLiteral("No se guardó el extracto: otro equipo tiene ocupada la base de datos y no la liberó en 1 "
                           "segundo. No quedó nada guardado a medias.\nEspere un momento y vuelva a pulsar GRABAR."));
        QCOMPARE(folder.scalar(QStringLiteral("SELECT count(*) FROM zolb")).toInt(), 0);
        // The counter stays at "0000", so the refused save changed nothing.
        QCOMPARE(folder.scalar(QStringLiteral("SELECT consecutivo FROM cextracto")).toString(), QStringLiteral("0000"));
        // The same number and counter save once the lock is gone, which shows the failed attempt
        // left nothing behind.
        QCOMPARE(saver.storeNew(extract(QStringLiteral("N0001")), QStringLiteral("0000"), QStringLiteral("0001")),
            ExtractStore::Outcome::Saved);
    }

    void lostConnectionMidSaveLeavesNothingAndTheNextSaveWorks()
    {
        if (!test::TestFolder::onServer())
            QSKIP("a SQLite file has no connection to lose");
        test::TestFolder folder;
        QVERIFY(folder.isValid());
        // The server drops this program's connection while the extract row is being written.
        QSqlQuery setup(folder.session.database.connection());
        // The trigger makes the backend end its own session before each insert into zolb, so the
        // connection drops while the extract row is being written.
        QVERIFY(setup.exec(QStringLiteral("CREATE FUNCTION corta() RETURNS trigger LANGUAGE plpgsql AS "
                                          "'BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END'")));
        QVERIFY(setup.exec(
            QStringLiteral("CREATE TRIGGER corta BEFORE INSERT ON zolb FOR EACH ROW EXECUTE FUNCTION corta()")));
        {
            ExtractStore saver(folder.session.database);
            QCOMPARE(saver.storeNew(extract(QStringLiteral("N0001")), QStringLiteral("0000"), QStringLiteral("0001")),
                ExtractStore::Outcome::Failed);
            QVERIFY2(saver.message().contains(QStringLiteral("se perdió la conexión con el servidor")),
                qPrintable(saver.message()));
            // The message names the server's address.
            QVERIFY(saver.message().contains(QStringLiteral("127.0.0.1")));
        }
        // A second connection reads the result, since this program's own connection was the one
        // that dropped.
        QVERIFY(store::openConfiguredDatabase(folder.path(), QStringLiteral("other computer")).usable());
        QCOMPARE(test::scalarOn(QStringLiteral("other computer"), QStringLiteral("SELECT count(*) FROM zolb")).toInt(), 0);
        QCOMPARE(
            test::scalarOn(QStringLiteral("other computer"), QStringLiteral("SELECT consecutivo FROM cextracto")).toString(),
            QStringLiteral("0000"));
        // The trigger is removed so that the next saves can insert.
        QVERIFY(QSqlQuery(QSqlDatabase::database(QStringLiteral("other computer")))
                    .exec(QStringLiteral("DROP TRIGGER corta ON zolb")));

        // The next save connects again by itself, without restarting the program.
        ExtractStore again(folder.session.database);
        // Zero retries: the save reconnects and succeeds at the first attempt, giving "N0001".
        QCOMPARE(saveOnce(again, QStringLiteral("N")), 0);
        QCOMPARE(test::scalarOn(QStringLiteral("other computer"), QStringLiteral("SELECT nzolb FROM zolb")).toString(),
            QStringLiteral("N0001"));

        // A connection dropped between two saves is made again as well.
        QVERIFY(
            QSqlQuery(QSqlDatabase::database(QStringLiteral("other computer")))
                .exec(QStringLiteral(
                    "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                    "WHERE application_name = 'zolb' AND pid <> pg_backend_pid() AND datname = current_database()")));
        ExtractStore third(folder.session.database);
        QCOMPARE(saveOnce(third, QStringLiteral("N")), 0);
        // The counter at "0002" shows that the save after the dropped connection went through.
        QCOMPARE(
            test::scalarOn(QStringLiteral("other computer"), QStringLiteral("SELECT consecutivo FROM cextracto")).toString(),
            QStringLiteral("0002"));
        store::closeDatabase(QStringLiteral("other computer"));
        // The folder's prompter recorded no prompt during any of this.
        QCOMPARE(folder.prompter.count(), 0);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // With exactly "--save folder count" the process acts as one computer saving extracts and
    // never runs the tests.
    if (argc == 4 && qstrcmp(argv[1], "--save") == 0)
        return saveMany(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    TestConcurrentSave test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_concurrentsave.moc"
