#pragma once

#include "bench/harness.h"
#include "store/database.h"
#include "ui/session.h"

#include <QString>
#include <QVariantList>

#include <functional>

struct sqlite3;

namespace zolb::bench {

// A program folder with a synthetic database, built once per run:
// 100,000 contracting parties, vehicles and drivers, and 1,000,000 stored extracts.
struct SyntheticDatabase {
    QString ruta;
    store::Database database;
    int references = 0;
    int extracts = 0;
};

const SyntheticDatabase &syntheticDatabase();

// A session of the program on the synthetic database, answered by the given prompter.
ui::Session syntheticSession(ui::Prompter &prompter);

// Names, plates and ids the synthetic rows use, so benchmarks can look them up.
QString syntheticName(int i);
QString syntheticPlate(int i);
QString syntheticId(int i);
QString syntheticExtractNumber(int i);

// The synthetic database's program connection closed and opened again, its file and journals then
// dropped from the system's page cache: the next statement reads from the disk, as after a restart.
void makeSyntheticDatabaseCold();
// Drops a file (and its -wal and -journal) from the page cache after writing out what is pending.
void dropFromPageCache(const QString &databaseFile);

// Runs of work, each after prepare (not timed), in milliseconds.
Timing timeMsAfter(int runs, const std::function<void()> &prepare, const std::function<void()> &work);

// The same statement through the bare SQLite C API on the synthetic file, on a connection of its own:
// prepare, bind, step and each row's first column read as text; what the program's lists are measured against.
class BareSqlite
{
public:
    BareSqlite();
    ~BareSqlite();
    BareSqlite(const BareSqlite &) = delete;
    BareSqlite &operator=(const BareSqlite &) = delete;
    // The rows the statement gave; fail()s the benchmark when it does not run.
    int rows(const QString &statement, const QVariantList &values = {});
    // Every row's first column, to check what a list shows.
    QStringList texts(const QString &statement, const QVariantList &values = {});

private:
    int run(const QString &statement, const QVariantList &values, QStringList *texts);
    sqlite3 *m_db = nullptr;
};

} // namespace zolb::bench
