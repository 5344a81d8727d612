#include "bench/harness.h"
#include "bench/serverbench.h"
#include "bench/synthetic.h"
#include "query/extractsearch.h"
#include "store/datasource.h"
#include "store/values.h"

#include <QDate>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <cstdio>
#include <functional>
#include <tuple>

namespace zolb::bench {

namespace {

// One search of the store as the program runs it, given the store to run on and the run's number;
// it checks its own result.
using Search = std::function<void(const store::Database &, int run)>;

// The same searches on the same 1,000,000 extracts in the file and on the server, run in turns (file,
// server, file...) so that a change in the machine's load falls on both: the server's figure, its
// ratio to the file's, and the file's beside them.
void compare(const SyntheticDatabase &file, const SyntheticDatabase &server, const QString &what, int runs,
             const Search &search)
{
    std::vector<double> onFile, onServer;
    // One run of each first: the server's plan for the statement is made then, as it is at a program's first search.
    search(file.database, 0);
    search(server.database, 0);
    for (int run = 1; run <= runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        search(file.database, run);
        onFile.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        search(server.database, run);
        onServer.push_back(timer.nsecsElapsed() / 1e6);
    }
    const Timing sqlite = spreadOf(onFile), postgresql = spreadOf(onServer);
    report(QStringLiteral("%1 [PostgreSQL]").arg(what), postgresql, QStringLiteral("ms"), 30);
    note(QStringLiteral("  the same [SQLite]"), sqlite, QStringLiteral("ms"));
    report(QStringLiteral("  PostgreSQL / SQLite (medians): %1").arg(what.section(QLatin1Char(','), 0, 0)),
           postgresql.median / sqlite.median, QStringLiteral("x"), 2);
}

// The server's plan for a statement as the program runs it again and again: prepared once, its plan made
// for any value (the generic plan a prepared statement settles on). A search that reads a whole table
// of these sizes ends the benchmark, as its figure would only hold while the tables stay small.
void expectIndexed(const store::Database &server, const QString &what, const QString &statement, const QVariantList &values)
{
    QSqlDatabase db = server.connection();
    QString numbered = statement;
    QStringList literals;
    for (int n = 1; n <= values.size(); ++n) {
        numbered.replace(numbered.indexOf(QLatin1Char('?')), 1, QStringLiteral("$%1").arg(n));
        QSqlField field(QStringLiteral("v"), QMetaType(QMetaType::QString));
        field.setValue(values.at(n - 1));
        literals << db.driver()->formatValue(field);
    }
    QSqlQuery query(db);
    auto run = [&](const QString &sql) {
        expect(query.exec(sql), QStringLiteral("the plan of the search %1: %2").arg(what, query.lastError().text()));
    };
    run(QStringLiteral("PREPARE zolb_plan AS ") + numbered);
    run(QStringLiteral("SET plan_cache_mode = force_generic_plan"));
    run(QStringLiteral("EXPLAIN EXECUTE zolb_plan (%1)").arg(literals.join(QLatin1Char(','))));
    QStringList plan;
    while (query.next())
        plan << query.value(0).toString().trimmed();
    run(QStringLiteral("RESET plan_cache_mode"));
    run(QStringLiteral("DEALLOCATE zolb_plan"));
    expect(!plan.isEmpty() && !plan.join(QLatin1Char('\n')).contains(QLatin1String("Seq Scan")),
           QStringLiteral("the server reads a whole table for the search %1:\n%2").arg(what, plan.join(QLatin1Char('\n'))));
    QStringList scans;
    for (const QString &step : plan)
        if (step.contains(QLatin1String(" using ")) || step.contains(QLatin1String(" on ")))
            scans << step.section(QLatin1String("  ("), 0, 0).remove(QStringLiteral("-> "));
    std::printf("  plan of the search %s: %s\n", qPrintable(what), qPrintable(scans.join(QStringLiteral("; "))));
}

Register postgresqlSection("postgresql", [] {
    const SyntheticDatabase &file = syntheticDatabase();
    const SyntheticDatabase *server = syntheticServerDatabase();
    if (!server)
        return;
    using Criterion = query::ExtractSearch::Criterion;
    const QStringList columns = { QStringLiteral("nzolb"), QStringLiteral("contratante"), QStringLiteral("fecha_inicial"),
                                  QStringLiteral("placa"), QStringLiteral("nombre_con1"), QStringLiteral("nombre_con2") };

    // Every search's plan on the server first: each is served by an index.
    const struct { const char *what; Criterion criterion; QString typed; } extractSearches[] = {
        { "number", Criterion::Number, syntheticExtractNumber(4242) },
        { "plate", Criterion::Plate, syntheticPlate(4242) },
        { "elaboration date", Criterion::ElaborationDate, QStringLiteral("2024-02-01") },
        { "contracting party", Criterion::Contratante, syntheticName(4242) },
        { "driver", Criterion::Driver, syntheticName(4242) },
    };
    for (const auto &s : extractSearches)
        expectIndexed(server->database, QStringLiteral("of extracts by %1").arg(QLatin1String(s.what)),
                      query::ExtractSearch::statement(s.criterion), query::ExtractSearch::values(s.criterion, s.typed));
    const store::RecordSource prefix = store::RecordSource::whereStartsWith(
        QStringLiteral("conductores"), QStringLiteral("nombre"), QStringLiteral("de"), { QStringLiteral("nombre") });
    expectIndexed(server->database, QStringLiteral("of driver names by their beginning"),
                  QStringLiteral("SELECT nombre FROM conductores WHERE %1 ORDER BY rowid").arg(prefix.where), prefix.values);
    // The lookups by key read their record set whole, values and all, in one statement.
    for (const auto &[table, field, key] : { std::tuple { "contratante", "nit", syntheticId(4242) },
                                             std::tuple { "vehiculos", "placa", syntheticPlate(4242) } }) {
        const store::RecordSource byKey = store::RecordSource::whereEquals(QLatin1String(table), QLatin1String(field), key);
        expectIndexed(server->database, QStringLiteral("of the record set of %1 by %2").arg(QLatin1String(table), QLatin1String(field)),
                      QStringLiteral("SELECT *, rowid FROM %1 WHERE %2 ORDER BY rowid LIMIT 257").arg(byKey.table, byKey.where),
                      byKey.values);
    }

    auto pick = [](int run) { return int((qint64(run) * 7919 + 13) % 100000); };
    compare(file, *server, QStringLiteral("search of extracts by number, 1 of 1,000,000"), 100,
            [&](const store::Database &db, int run) {
                const QString number = syntheticExtractNumber(pick(run) * 10);
                const auto hits = query::ExtractSearch(db).byNumber(number);
                expect(hits && hits->size() == 1 && hits->first().nzolb == number,
                       QStringLiteral("the search by number %1").arg(number));
            });
    compare(file, *server, QStringLiteral("search of extracts by plate, 10 rows"), 100,
            [&](const store::Database &db, int run) {
                // Typed in small letters: the search folds them.
                const QString plate = syntheticPlate(pick(run));
                const auto hits = query::ExtractSearch(db).byPlate(plate.toLower());
                expect(hits && hits->size() == 10 && hits->first().placa == plate,
                       QStringLiteral("the search by plate %1 finds %2").arg(plate).arg(hits ? hits->size() : -1));
            });
    compare(file, *server, QStringLiteral("search of extracts by elaboration date, 1,000 rows"), 40,
            [&](const store::Database &db, int run) {
                const int day = (run * 37) % 1000;
                const auto hits = query::ExtractSearch(db).byElaborationDate(QDate(2024, 1, 1).addDays(day));
                expect(hits && hits->size() == 1000,
                       QStringLiteral("the search by elaboration date finds %1").arg(hits ? hits->size() : -1));
            });
    compare(file, *server, QStringLiteral("search of extracts by contracting party, 10 rows"), 100,
            [&](const store::Database &db, int run) {
                const QString name = syntheticName(pick(run));
                const auto hits = query::ExtractSearch(db).byContratante(name);
                expect(hits && hits->size() == 10 && hits->first().contratante == name,
                       QStringLiteral("the search by contracting party %1 finds %2").arg(name).arg(hits ? hits->size() : -1));
            });
    compare(file, *server, QStringLiteral("search of extracts by driver, 20 rows"), 100,
            [&](const store::Database &db, int run) {
                const QString name = syntheticName(pick(run) % 99999 + 1);
                const auto hits = query::ExtractSearch(db).byDriver(name);
                expect(hits && hits->size() == 20, QStringLiteral("the search by driver %1 finds %2").arg(name).arg(hits ? hits->size() : -1));
            });
    // The narrowing name lists: every name that begins with what was typed (one name in 16 begins "DE",
    // one in 256 "DELTA ALFA").
    const struct { const char *what; QString typed; int names; } prefixes[] = {
        { "two letters", QStringLiteral("de"), 6250 },
        { "two words", QStringLiteral("delta alfa"), 391 },
    };
    for (const auto &p : prefixes) {
        compare(file, *server, QStringLiteral("driver names beginning with %1 (%2 names read)").arg(QLatin1String(p.what)).arg(p.names), 40,
                [&](const store::Database &db, int) {
                    const auto names = store::columnTexts(
                        db, store::RecordSource::whereStartsWith(QStringLiteral("conductores"), QStringLiteral("nombre"), p.typed,
                                                                 { QStringLiteral("nombre") }),
                        QStringLiteral("nombre"));
                    expect(names && names->size() == p.names,
                           QStringLiteral("the names beginning with %1 are %2").arg(p.typed).arg(names ? names->size() : -1));
                });
    }
    // The key lookups of the issue screen.
    compare(file, *server, QStringLiteral("contracting party by NIT"), 100, [&](const store::Database &db, int run) {
        store::DataSource source(db);
        source.setRecordSource(store::RecordSource::whereEquals(QStringLiteral("contratante"), QStringLiteral("nit"), syntheticId(pick(run))));
        source.refresh();
        expect(source.recordCount() == 1 && source.text(QStringLiteral("razon")) == syntheticName(pick(run)),
               QStringLiteral("the contracting party %1").arg(syntheticId(pick(run))));
    });
    compare(file, *server, QStringLiteral("vehicle by plate"), 100, [&](const store::Database &db, int run) {
        store::DataSource source(db);
        source.setRecordSource(store::RecordSource::whereEquals(QStringLiteral("vehiculos"), QStringLiteral("placa"), syntheticPlate(pick(run))));
        source.refresh();
        expect(source.recordCount() == 1, QStringLiteral("the vehicle %1").arg(syntheticPlate(pick(run))));
    });
});

} // namespace
} // namespace zolb::bench
