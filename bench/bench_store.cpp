/*
 * Times record-set reads of the synthetic store, first warm and then cold, checking every result
 * against the synthetic data's generators. storeFigures runs key lookups on three tables, a
 * two-letter prefix name list and three extract searches, each through timeMsAfter with a
 * preparation step; the cold pass makes that step makeSyntheticDatabaseCold and cuts the runs.
 */
#include "bench/harness.h"
#include "bench/synthetic.h"
#include "store/datasource.h"
#include "store/values.h"

#include <QDate>

#include <functional>

namespace zolb::bench {

namespace {

// Record-set reads of the store, warm and cold (the connection opened again and the file dropped from
// the page cache before each run), every result checked.
void storeFigures(bool cold)
{
    const SyntheticDatabase &db = syntheticDatabase();
    // Runs before each timed run; on the warm pass it does nothing.
    const auto prepare = cold ? std::function<void()>(makeSyntheticDatabaseCold) : std::function<void()>([] {});
    const QString temperature = QLatin1String(cold ? "cold" : "warm");
    // Cold runs are a tenth of the warm count but at least five: 200 warm becomes 20, 20 warm
    // becomes 5.
    auto runs = [cold](int warm) { return cold ? std::max(5, warm / 10) : warm; };
    int i = 0;
    // Scatters the keys over 0 to 99,999 so that consecutive runs do not read neighbouring rows:
    // from 0, next gives 13, then (13·7919 + 13) mod 100000 = 2960.
    auto next = [&i] { i = (i * 7919 + 13) % 100000; return i; };

    // Which table and field to search, how key k's value is made, which column to read back and
    // the text it must hold.
    struct Key { const char *what, *table, *field; std::function<QString(int)> value; const char *shown; std::function<QString(int)> expected; };
    const Key keys[] = {
        { "contracting party by NIT", "contratante", "nit", syntheticId, "razon", syntheticName },
        { "vehicle by plate", "vehiculos", "placa", syntheticPlate, "num_int", [](int k) { return QString::number(k); } },
        { "driver by cedula", "conductores", "cedula", syntheticId, "nombre", syntheticName },
    };
    for (const Key &key : keys) {
        report(QStringLiteral("key lookup: %1 [%2]").arg(QLatin1String(key.what), temperature), timeMsAfter(runs(200), prepare, [&] {
            const int k = next();
            store::DataSource source(db.database);
            source.setRecordSource(store::RecordSource::whereEquals(QLatin1String(key.table), QLatin1String(key.field), key.value(k)));
            source.refresh();
            // Exactly one record must match, and its shown column must equal the generator's text
            // for the same key.
            expect(source.recordCount() == 1 && source.text(QLatin1String(key.shown)) == key.expected(k),
                   QStringLiteral("the %1 %2 reads %3 records").arg(QLatin1String(key.what), key.value(k)).arg(source.recordCount()));
        }), QStringLiteral("ms"), 1);
    }

    // A two-letter prefix and every name of the list read, as the narrowing name lists do: one name in 16 (DELTA).
    report(QStringLiteral("prefix name list, two letters (\"DE\"), names read [%1]").arg(temperature), timeMsAfter(runs(20), prepare, [&] {
        const std::optional<QStringList> names = store::columnTexts(
            db.database, store::RecordSource::whereStartsWith(QStringLiteral("conductores"), QStringLiteral("nombre"), QStringLiteral("DE"),
                                                              { QStringLiteral("nombre") }), QStringLiteral("nombre"));
        // The count of 6,250 and the first name being that of key 3 both follow from how the
        // synthetic names are made; a change there breaks this check.
        expect(names && names->size() == 6250 && names->first() == syntheticName(3),
               QStringLiteral("the names beginning with DE are %1").arg(names ? names->size() : -1));
    }), QStringLiteral("ms"), 20);

    const QStringList columns = { QStringLiteral("nzolb"), QStringLiteral("contratante"), QStringLiteral("fecha_inicial"),
                                  QStringLiteral("placa"), QStringLiteral("nombre_con1"), QStringLiteral("nombre_con2") };
    // Every record of a search read, as the query screen's grid takes them.
    auto readAll = [&](const store::RecordSource &what, const QString &field) {
        store::DataSource source(db.database);
        source.setRecordSource(what);
        source.refresh();
        QStringList values;
        for (source.moveFirst(); !source.atEnd(); source.moveNext())
            values << source.text(field);
        return values;
    };
    int e = 0;
    report(QStringLiteral("extract search by number (1,000,000 extracts) [%1]").arg(temperature), timeMsAfter(runs(200), prepare, [&] {
        e = int((qint64(e) * 7919 + 17) % db.extracts); // 64 bits: the product passes the int range
        const QString number = syntheticExtractNumber(e);
        const QStringList found = readAll(store::RecordSource::whereEquals(QStringLiteral("zolb"), QStringLiteral("nzolb"), number, columns),
                                          QStringLiteral("nzolb"));
        expect(found == QStringList { number }, QStringLiteral("the search by number %1 finds %2").arg(number, found.join(QLatin1Char(' '))));
    }), QStringLiteral("ms"), 20);
    report(QStringLiteral("extract search by plate (10 rows each) [%1]").arg(temperature), timeMsAfter(runs(50), prepare, [&] {
        // `next` is shared with the key lookups above, so the plates here continue its sequence
        // rather than starting again from 0.
        const QString plate = syntheticPlate(next());
        const QStringList found = readAll(store::RecordSource::whereEquals(QStringLiteral("zolb"), QStringLiteral("placa"), plate, columns),
                                          QStringLiteral("placa"));
        // Ten rows, every one carrying the plate searched for.
        expect(found == QStringList(10, plate), QStringLiteral("the search by plate %1 finds %2 rows").arg(plate).arg(found.size()));
    }), QStringLiteral("ms"), 20);
    int d = 0;
    report(QStringLiteral("extract search by elaboration date (1,000 rows each) [%1]").arg(temperature), timeMsAfter(runs(20), prepare, [&] {
        // Steps through the 1,000 dates 37 days at a time, e.g. 37, 74, 111, and wraps modulo
        // 1000.
        d = (d + 37) % 1000;
        const QStringList found = readAll(store::RecordSource::whereEquals(QStringLiteral("zolb"), QStringLiteral("fecha_elab"),
                                                                           store::toIsoDate(QDate(2024, 1, 1).addDays(d)), columns),
                                          QStringLiteral("nzolb"));
        // Holds only if date offset d's 1,000 extracts are read first with number d·1000.
        expect(found.size() == 1000 && found.first() == syntheticExtractNumber(d * 1000),
               QStringLiteral("the search by elaboration date finds %1 rows").arg(found.size()));
    }), QStringLiteral("ms"), 20);
}

Register storeSection("store", [] {
    // The warm pass runs first, so the cold pass's preparation cannot affect its figures.
    storeFigures(false);
    storeFigures(true);
});

} // namespace
} // namespace zolb::bench
