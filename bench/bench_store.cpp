#include "bench/harness.h"
#include "bench/synthetic.h"
#include "store/datasource.h"
#include "store/values.h"

#include <QDate>

namespace zolb::bench {

namespace {

void lookup(store::DataSource &source, const store::RecordSource &what)
{
    source.setRecordSource(what);
    source.refresh();
    source.text(QStringLiteral("rowid"));
}

Register storeSection("store", [] {
    const SyntheticDatabase &db = syntheticDatabase();
    store::DataSource source(db.database);
    int i = 0;
    auto next = [&i] { i = (i * 7919 + 13) % 100000; return i; };

    report(QStringLiteral("key lookup: contracting party by NIT"), timeMs(200, [&] {
        lookup(source, store::RecordSource::whereEquals(QStringLiteral("contratante"), QStringLiteral("nit"), syntheticId(next())));
    }), QStringLiteral("ms"), 1);
    report(QStringLiteral("key lookup: vehicle by plate"), timeMs(200, [&] {
        lookup(source, store::RecordSource::whereEquals(QStringLiteral("vehiculos"), QStringLiteral("placa"), syntheticPlate(next())));
    }), QStringLiteral("ms"), 1);
    report(QStringLiteral("key lookup: driver by cedula"), timeMs(200, [&] {
        lookup(source, store::RecordSource::whereEquals(QStringLiteral("conductores"), QStringLiteral("cedula"), syntheticId(next())));
    }), QStringLiteral("ms"), 1);

    // A two-letter prefix and every name of the list read, as the narrowing name lists do.
    report(QStringLiteral("prefix name list, two letters (\"DE\"), names read"), timeMs(20, [&] {
        source.setRecordSource(store::RecordSource::whereStartsWith(QStringLiteral("conductores"), QStringLiteral("nombre"),
                                                                    QStringLiteral("DE"), { QStringLiteral("nombre") }));
        source.refresh();
        for (source.moveFirst(); !source.atEnd(); source.moveNext())
            source.text(QStringLiteral("nombre"));
    }), QStringLiteral("ms"), 20);

    const QStringList columns = { QStringLiteral("nzolb"), QStringLiteral("contratante"), QStringLiteral("fecha_inicial"),
                                  QStringLiteral("placa"), QStringLiteral("nombre_con1"), QStringLiteral("nombre_con2") };
    auto readAll = [&](const store::RecordSource &what) {
        source.setRecordSource(what);
        source.refresh();
        for (source.moveFirst(); !source.atEnd(); source.moveNext())
            source.text(QStringLiteral("nzolb"));
    };
    int e = 0;
    report(QStringLiteral("extract search by number (1,000,000 extracts)"), timeMs(200, [&] {
        e = (e * 7919 + 17) % db.extracts;
        readAll(store::RecordSource::whereEquals(QStringLiteral("zolb"), QStringLiteral("nzolb"), syntheticExtractNumber(e), columns));
    }), QStringLiteral("ms"), 20);
    report(QStringLiteral("extract search by plate (10 rows each)"), timeMs(50, [&] {
        readAll(store::RecordSource::whereEquals(QStringLiteral("zolb"), QStringLiteral("placa"), syntheticPlate(next()), columns));
    }), QStringLiteral("ms"), 20);
    int d = 0;
    report(QStringLiteral("extract search by elaboration date (1,000 rows each)"), timeMs(20, [&] {
        d = (d + 37) % 1000;
        readAll(store::RecordSource::whereEquals(QStringLiteral("zolb"), QStringLiteral("fecha_elab"),
                                                 store::toIsoDate(QDate(2024, 1, 1).addDays(d)), columns));
    }), QStringLiteral("ms"), 20);
});

} // namespace
} // namespace zolb::bench
