#include "app/prompter.h"
#include "app/session.h"
#include "bench/harness.h"
#include "bench/serverbench.h"
#include "bench/synthetic.h"
#include "query/consulta.h"
#include "query/impresion.h"
#include "store/extractrecord.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QTableWidget>

namespace zolb::bench {

namespace {

struct SearchTimes {
    Timing number, plate, date, company, driver;
};

// Each search of the query screen over 1,000,000 extracts, until its grid is filled.
SearchTimes searches(Session &session, const QString &store)
{
    Consulta screen(session);
    int i = 0;
    auto next = [&i] { i = (i * 7919 + 13) % 100000; return i; };
    auto rows = [&screen] { return screen.grid()->rowCount(); };
    auto name = [&store](const char *what) { return QStringLiteral("query screen: %1 [%2]").arg(QLatin1String(what), store); };
    SearchTimes t;

    t.number = timeMs(50, [&] {
        screen.box(0)->setText(syntheticExtractNumber(next() * 10));
        screen.searchByNumber();
    });
    report(name("search by number, grid filled"), t.number, QStringLiteral("ms"), 100);
    t.plate = timeMs(50, [&] {
        screen.box(2)->setText(syntheticPlate(next()));
        screen.searchByPlate();
    });
    report(name("search by plate, grid filled and sorted"), t.plate, QStringLiteral("ms"), 100);
    std::printf("  (%d rows per plate)\n", rows());
    int day = 0;
    auto *picker = screen.findChild<QDateEdit *>(QStringLiteral("dtfecha1"));
    t.date = timeMs(20, [&] {
        day = (day + 37) % 1000;
        picker->setDate(QDate(2024, 1, 1).addDays(day));
        screen.searchByDate();
    });
    report(name("search by elaboration date, grid filled and sorted"), t.date, QStringLiteral("ms"), 100);
    std::printf("  (%d rows per day)\n", rows());
    t.company = timeMs(50, [&] { screen.chooseCompany(syntheticName(next())); });
    report(name("company chosen from its list, grid filled"), t.company, QStringLiteral("ms"), 100);
    t.driver = timeMs(50, [&] { screen.chooseDriver(syntheticName(next())); });
    report(name("driver chosen from its list, grid filled"), t.driver, QStringLiteral("ms"), 100);
    std::printf("  (%d rows per driver)\n", rows());
    return t;
}

Register querySection("query", [] {
    const SyntheticDatabase &db = syntheticDatabase();
    SilentPrompter prompter;
    Session session = syntheticSession(prompter);
    const SearchTimes file = searches(session, QStringLiteral("SQLite"));

    int i = 0;
    auto next = [&i] { i = (i * 7919 + 13) % 100000; return i; };
    Impresion viewer(session);
    report(QStringLiteral("extract viewer: one extract read and loaded"), timeMs(100, [&] {
        viewer.load(*store::readExtract(db.database, syntheticExtractNumber(next() * 10)));
    }), QStringLiteral("ms"), 20);

    // The same searches on the same rows in a PostgreSQL server, against the file.
    const SyntheticDatabase *server = syntheticServerDatabase();
    if (!server)
        return;
    Session onServer = session;
    onServer.ruta = server->ruta;
    onServer.database = server->database;
    const SearchTimes pg = searches(onServer, QStringLiteral("PostgreSQL"));
    const std::pair<const char *, double> ratios[] = {
        { "number", pg.number.median / file.number.median }, { "plate", pg.plate.median / file.plate.median }, { "elaboration date", pg.date.median / file.date.median },
        { "company", pg.company.median / file.company.median }, { "driver", pg.driver.median / file.driver.median },
    };
    for (const auto &[what, ratio] : ratios)
        report(QStringLiteral("query screen: search by %1, PostgreSQL / SQLite").arg(QLatin1String(what)), ratio, QStringLiteral("x"), 3);
});

} // namespace
} // namespace zolb::bench
