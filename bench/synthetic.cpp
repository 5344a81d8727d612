/*
 * Builds one large SQLite database per process in a temporary folder: 100,000 each of contractors,
 * vehicles and drivers, and 1,000,000 extracts. It also gives the means to time reads from it:
 * evicting its files from the operating system's page cache, reopening it cold, timing work after
 * a preparation step, and a raw read-only sqlite3 connection to the same file. Each generated
 * value is computed from its row index alone, so other sections can recompute any name, plate, id
 * or extract number they expect to find.
 */
#include "bench/synthetic.h"

#include "store/values.h"

#include <QDate>
#include <QFile>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace zolb::bench {

namespace {

// Sixteen words: syntheticName picks two of them with i % 16 and (i / 16) % 16.
const char *const kWords[] = { "ALFA", "BETA", "GAMMA", "DELTA", "ÑANDU", "ÉPSILON", "OMEGA", "SIGMA",
                               "TAU", "RHO", "KAPPA", "LAMBDA", "ZETA", "ETA", "THETA", "IOTA" };

// Every row goes through one prepared statement inside one transaction. Values are bound by
// position, so each list must follow the placeholders' order.
void insertMany(QSqlDatabase db, const QString &statement, int count, const std::function<QVariantList(int)> &row)
{
    db.transaction();
    QSqlQuery query(db);
    query.prepare(statement);
    for (int i = 0; i < count; ++i) {
        const QVariantList values = row(i);
        for (int c = 0; c < values.size(); ++c)
            query.bindValue(c, values.at(c));
        query.exec();
    }
    db.commit();
}

} // namespace

QString syntheticName(int i)
{
    // Example: i = 17 picks kWords[1] twice, giving "BETA BETA 17"; the trailing index keeps names
    // apart even when the words repeat.
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(kWords[i % 16]), QLatin1String(kWords[(i / 16) % 16])).arg(i);
}

QString syntheticPlate(int i)
{
    // Three letters from i in base 26, then i % 1000 padded to three digits. Example: i = 27 gives
    // "BBA 027".
    return QStringLiteral("%1%2%3 %4")
        .arg(QChar('A' + i % 26)).arg(QChar('A' + (i / 26) % 26)).arg(QChar('A' + (i / 676) % 26))
        .arg(i % 1000, 3, 10, QLatin1Char('0'));
}

QString syntheticId(int i)
{
    // Example: i = 5 gives "10000005".
    return QString::number(10000000 + i);
}

QString syntheticExtractNumber(int i)
{
    // The last four digits of i through fourDigitText, then i / 10000: i = 12345 appends
    // fourDigitText(2345) and "1".
    return QStringLiteral("20800341420240012") + store::fourDigitText(i % 10000) + QString::number(i / 10000);
}

const SyntheticDatabase &syntheticDatabase()
{
    static QTemporaryDir dir;
    static SyntheticDatabase synthetic = [] {
        SyntheticDatabase s;
        s.ruta = dir.path();
        s.references = 100000;
        s.extracts = 1000000;
        QElapsedTimer timer;
        timer.start();
        store::openProgramDatabase(s.ruta, QStringLiteral("bench-build"));
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench-build"));
        // Set on the build connection only: SQLite stops syncing to disk during the bulk insert,
        // and the connection reopened below starts without it.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = OFF"));
        // A single row whose values sit in the statement, so the row function binds nothing.
        insertMany(db, QStringLiteral("INSERT INTO empresa VALUES ('900123456','TRANSPORTES DE PRUEBA',208,'0034','2014')"), 1,
                   [](int) { return QVariantList(); });
        insertMany(db, QStringLiteral("INSERT INTO contratante VALUES (?,?,?,?,?,?,?)"), s.references, [](int i) {
            return QVariantList { syntheticId(i), syntheticName(i), QStringLiteral("CALLE %1").arg(i), QStringLiteral("555%1").arg(i),
                                  syntheticName(i + 7), syntheticId(i + 7), store::fourDigitText(i % 10000) };
        });
        insertMany(db, QStringLiteral("INSERT INTO vehiculos (placa, modelo, marca, clase, num_int, tarjeta_op, fecha_op) VALUES (?,?,?,?,?,?,?)"), s.references, [](int i) {
            return QVariantList { syntheticPlate(i), QStringLiteral("2020"), QStringLiteral("MARCA"), QStringLiteral("BUS"),
                                  QString::number(i), QStringLiteral("TOP%1").arg(i), QStringLiteral("31/12/2030") };
        });
        insertMany(db, QStringLiteral("INSERT INTO conductores VALUES (?,?,?,?)"), s.references, [](int i) {
            return QVariantList { syntheticId(i), syntheticName(i), QStringLiteral("LIC%1").arg(i), QStringLiteral("31/12/2030") };
        });
        // Day i / 1000 after this date: 1,000 extracts a day, so 1,000,000 extracts cover 1,000
        // days. Each refers to contractor, vehicle and driver i % 100,000, with driver ref + 1 as
        // the second.
        const QDate first(2024, 1, 1);
        insertMany(db,
                   QStringLiteral("INSERT INTO zolb (nzolb, fecha_elab, nit_ct, contratante, convenio, objeto_ct, destino_ct, "
                                  "fecha_inicial, fecha_final, placa, conductor1, nombre_con1, conductor2, nombre_con2) "
                                  "VALUES (?,?,?,?,3,'TRANSPORTE ESCOLAR','BOGOTA - TUNJA',?,?,?,?,?,?,?)"),
                   s.extracts, [&](int i) {
                       const int ref = i % s.references;
                       const QString day = store::toIsoDate(first.addDays(i / 1000));
                       return QVariantList { syntheticExtractNumber(i), day, syntheticId(ref), syntheticName(ref), day, day,
                                             syntheticPlate(ref), syntheticId(ref), syntheticName(ref),
                                             syntheticId(ref + 1), syntheticName(ref + 1) };
                   });
        // The handle is released first: Qt reports a connection still in use if a QSqlDatabase
        // copy exists when it is removed.
        db = QSqlDatabase();
        // Measured from a fresh connection, as the program opens the file, not the one that wrote it.
        store::closeDatabase(QStringLiteral("bench-build"));
        store::openProgramDatabase(s.ruta, QStringLiteral("bench"));
        s.database = store::Database(QStringLiteral("bench"));
        std::printf("(synthetic database built in %.1f s)\n", timer.elapsed() / 1000.0);
        return s;
    }();
    return synthetic;
}

// Builds the database on first use. The session keeps a pointer to prompter, which must outlive
// it.
ui::Session syntheticSession(ui::Prompter &prompter)
{
    const SyntheticDatabase &db = syntheticDatabase();
    ui::Session session;
    session.ruta = db.ruta;
    session.database = db.database;
    session.prompter = &prompter;
    return session;
}

} // namespace zolb::bench

namespace zolb::bench {

void dropFromPageCache(const QString &databaseFile)
{
    // The main file, then the WAL and rollback journal beside it; a file that does not exist is
    // skipped.
    for (const QString &suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-journal") }) {
        const QByteArray path = QFile::encodeName(databaseFile + suffix);
        const int fd = ::open(path.constData(), O_RDONLY);
        if (fd < 0)
            continue;
        // Dirty pages stay in the cache: write them out first.
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

void makeSyntheticDatabaseCold()
{
    const SyntheticDatabase &s = syntheticDatabase();
    {
        // Folds the WAL into the main file, so the reopened connection reads the file that is
        // evicted below.
        QSqlQuery checkpoint(s.database.connection());
        checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); // a file without a journal of its own ignores it
    }
    // Reopening also empties the connection's own page cache. Evicting afterwards drops whatever
    // the reopen read back into the system cache.
    store::closeDatabase(s.database.connectionName());
    expect(store::openProgramDatabase(s.ruta, s.database.connectionName()).usable(),
           QStringLiteral("the synthetic database does not open again"));
    dropFromPageCache(store::databasePath(s.ruta));
}

// prepare runs outside the timing before each run. Each run is one timeMs call of one pass, whose
// median is that single sample.
Timing timeMsAfter(int runs, const std::function<void()> &prepare, const std::function<void()> &work)
{
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        prepare();
        samples.push_back(timeMs(1, work).median);
    }
    return spreadOf(std::move(samples));
}

BareSqlite::BareSqlite()
{
    const QByteArray path = QFile::encodeName(store::databasePath(syntheticDatabase().ruta));
    // Read-only on the file the program's connection uses; a failure ends the benchmark.
    if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        fail(QStringLiteral("the bare SQLite connection does not open: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
    // The page cache the program's connection has, so both read the same way.
    sqlite3_exec(m_db, "PRAGMA cache_size = -16000", nullptr, nullptr, nullptr);
}

BareSqlite::~BareSqlite()
{
    sqlite3_close(m_db);
}

int BareSqlite::rows(const QString &statement, const QVariantList &values)
{
    return run(statement, values, nullptr);
}

QStringList BareSqlite::texts(const QString &statement, const QVariantList &values)
{
    QStringList texts;
    run(statement, values, &texts);
    return texts;
}

// Strings are bound as UTF-8 text, which SQLite copies (SQLITE_TRANSIENT) before the temporary
// bytes go away. Every other value is bound as a 64-bit integer; parameters count from 1. Only
// column 0 is read. When no texts are collected, an integer column adds 1 to bytes for each
// nonzero value; otherwise the text's byte length is added. A query that stops with an error, or
// returns rows that are all zeros or empty, ends the benchmark. Example: count(*) returning 5
// gives one row, bytes 1.
int BareSqlite::run(const QString &statement, const QVariantList &values, QStringList *texts)
{
    const QByteArray sql = statement.toUtf8();
    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &prepared, nullptr) != SQLITE_OK)
        fail(QStringLiteral("bare SQLite: %1: %2").arg(statement, QString::fromUtf8(sqlite3_errmsg(m_db))));
    for (int i = 0; i < values.size(); ++i) {
        if (values.at(i).typeId() == QMetaType::QString) {
            const QByteArray text = values.at(i).toString().toUtf8();
            sqlite3_bind_text(prepared, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(prepared, i + 1, values.at(i).toLongLong());
        }
    }
    int rows = 0;
    qint64 bytes = 0;
    int rc;
    while ((rc = sqlite3_step(prepared)) == SQLITE_ROW) {
        if (!texts && sqlite3_column_type(prepared, 0) == SQLITE_INTEGER) {
            bytes += sqlite3_column_int64(prepared, 0) != 0;
            ++rows;
            continue;
        }
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(prepared, 0));
        const int size = sqlite3_column_bytes(prepared, 0);
        bytes += size;
        if (texts)
            texts->append(QString::fromUtf8(text, size));
        ++rows;
    }
    sqlite3_finalize(prepared);
    expect(rc == SQLITE_DONE, QStringLiteral("bare SQLite: %1 stopped: %2").arg(statement, QString::fromUtf8(sqlite3_errmsg(m_db))));
    expect(rows == 0 || bytes > 0, QStringLiteral("bare SQLite: %1 read no text").arg(statement));
    return rows;
}

} // namespace zolb::bench
