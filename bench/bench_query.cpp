/*
 * Times each search of the query screen over the synthetic million-extract store until its grid is
 * painted, and checks every result against what the synthetic data must give. searches builds a
 * fresh screen for each call, fills its boxes and pickers as the operator would, and returns one
 * timing per search. The section runs those searches warm and then cold on the SQLite file, and
 * times the extract viewer loading one extract. If a server database exists, it then runs the warm
 * searches on PostgreSQL and reports each median as a ratio to the file's. The rule i = (i * 7919
 * + 13) % 100000 picks the rows, so successive runs spread across the data.
 */
#include "bench/harness.h"
#include "bench/serverbench.h"
#include "bench/synthetic.h"
#include "screens/query/consulta.h"
#include "screens/query/impresion.h"
#include "store/extractrecord.h"
#include "ui/prompter.h"
#include "ui/session.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QTableWidget>

#include <cstdio>

namespace zolb::bench {

namespace {

// One spread per search, in the order they run; the section divides the server's medians by the
// file's, field by field.
struct SearchTimes {
    Timing number, plate, date, company, driver;
};

// The cells of one grid column, as the operator reads them.
QStringList column(const QTableWidget *grid, int c)
{
    // A cell with no item reads as an empty string, so row r of the list is always row r of the
    // grid.
    QStringList cells;
    for (int r = 0; r < grid->rowCount(); ++r)
        cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return cells;
}

// Also true for an empty list, which is why every caller checks the row count first.
bool allAre(const QStringList &cells, const QString &value)
{
    return std::all_of(cells.begin(), cells.end(), [&](const QString &cell) { return cell == value; });
}

// Each search of the query screen over 1,000,000 extracts until its grid is painted, every result
// checked. Cold: the store's connection opened again and its file dropped from the page cache first.
SearchTimes searches(ui::Session &session, const QString &store, bool cold, int runs)
{
    screens::Consulta screen(session);
    screen.resize(1200, 800);
    screen.show();
    // Lets the screen lay out and paint once, so the first timed run does not pay for it.
    QApplication::processEvents();
    QTableWidget *grid = screen.grid();
    int i = 0;
    // From 0 the steps give 13, then 13 * 7919 + 13 = 102,960, which is 2,960 modulo 100,000, and
    // so on.
    auto next = [&i] { i = (i * 7919 + 13) % 100000; return i; };
    // Cold runs call makeSyntheticDatabaseCold before each search; warm runs prepare nothing.
    const auto prepare = cold ? std::function<void()>(makeSyntheticDatabaseCold) : std::function<void()>([] {});
    auto time = [&](int n, const std::function<void()> &search) {
        // Cold runs are fewer: a fifth of n, but at least 3, so 50 runs become 10.
        return timeMsAfter(cold ? std::max(3, n / 5) : n, prepare, [&] {
            search();
            // Events are processed and the grid repainted inside the timing, so each figure
            // includes the painted grid.
            QApplication::processEvents();
            grid->repaint();
        });
    };
    auto name = [&](const char *what) {
        return QStringLiteral("query screen: %1 [%2, %3]").arg(QLatin1String(what), store, QLatin1String(cold ? "cold" : "warm"));
    };
    SearchTimes t;

    t.number = time(runs, [&] {
        const QString number = syntheticExtractNumber(next() * 10);
        // Box 0 takes the number and box 2 the plate; the search methods read what was typed
        // there.
        screen.box(0)->setText(number);
        screen.searchByNumber();
        expect(column(grid, 0) == QStringList { number }, QStringLiteral("the search by number %1 shows %2 rows").arg(number).arg(grid->rowCount()));
    });
    report(name("search by number, grid painted"), t.number, QStringLiteral("ms"), 100);
    // Every plate is in 10 extracts (one every 100,000).
    t.plate = time(runs, [&] {
        const QString plate = syntheticPlate(next());
        screen.box(2)->setText(plate);
        screen.searchByPlate();
        expect(grid->rowCount() == 10 && allAre(column(grid, 3), plate),
               QStringLiteral("the search by plate %1 shows %2 rows").arg(plate).arg(grid->rowCount()));
    });
    report(name("search by plate, 10 rows, grid painted"), t.plate, QStringLiteral("ms"), 100);
    // 1,000 extracts a day.
    int day = 0;
    auto *picker = screen.findChild<QDateEdit *>(QStringLiteral("dtfecha1"));
    t.date = time(runs / 2, [&] {
        day = (day + 37) % 1000;
        picker->setDate(QDate(2024, 1, 1).addDays(day));
        screen.searchByDate();
        const QStringList numbers = column(grid, 0);
        // The day's last extract is number day * 1000 + 999; for day 37 that is extract 37,999.
        expect(grid->rowCount() == 1000 && numbers.contains(syntheticExtractNumber(day * 1000 + 999)),
               QStringLiteral("the search by elaboration date shows %1 rows").arg(grid->rowCount()));
    });
    report(name("search by elaboration date, 1,000 rows, grid painted"), t.date, QStringLiteral("ms"), 100);
    t.company = time(runs, [&] {
        const QString company = syntheticName(next());
        screen.chooseCompany(company);
        expect(grid->rowCount() == 10 && allAre(column(grid, 1), company),
               QStringLiteral("the company %1 shows %2 rows").arg(company).arg(grid->rowCount()));
    });
    report(name("company chosen from its list, 10 rows, grid painted"), t.company, QStringLiteral("ms"), 100);
    // A driver is the first driver of 10 extracts and the second of 10 others.
    t.driver = time(runs, [&] {
        // Maps 0..99,999 onto 1..99,999 (99,999 becomes 1), so name 0 is never chosen.
        const int d = next() % 99999 + 1;
        const QString driver = syntheticName(d);
        screen.chooseDriver(driver);
        // Column 4 holds the first driver and column 5 the second; the driver fills each in
        // exactly 10 rows.
        const QStringList first = column(grid, 4);
        const QStringList second = column(grid, 5);
        expect(grid->rowCount() == 20 && first.count(driver) == 10 && second.count(driver) == 10,
               QStringLiteral("the driver %1 shows %2 rows").arg(driver).arg(grid->rowCount()));
    });
    report(name("driver chosen from its list, 20 rows, grid painted"), t.driver, QStringLiteral("ms"), 100);
    return t;
}

Register querySection("query", [] {
    const SyntheticDatabase &db = syntheticDatabase();
    SilentPrompter prompter;
    ui::Session session = syntheticSession(prompter);
    // Warm runs go first; the cold timings are only reported, and the ratios use the warm file
    // timings.
    const SearchTimes file = searches(session, QStringLiteral("SQLite"), false, 50);
    searches(session, QStringLiteral("SQLite"), true, 50);

    // A fresh sequence for the viewer, starting again from 0.
    int i = 0;
    auto next = [&i] { i = (i * 7919 + 13) % 100000; return i; };
    screens::Impresion viewer(session);
    viewer.show();
    report(QStringLiteral("extract viewer: one extract read, loaded and painted"), timeMs(100, [&] {
        const QString number = syntheticExtractNumber(next() * 10);
        // Each run reads the record from the store, loads it and paints it, so all three are
        // inside the time.
        const std::optional<store::ExtractRecord> record = store::readExtract(db.database, number);
        expect(record && record->nzolb == number, QStringLiteral("the extract %1 does not read back").arg(number));
        viewer.load(*record);
        QApplication::processEvents();
        viewer.repaint();
    }), QStringLiteral("ms"), 20);
    viewer.close();

    // The same searches on the same rows in a PostgreSQL server, against the file. Warm only: the
    // server's own buffers would need a restart of the server to empty.
    const SyntheticDatabase *server = syntheticServerDatabase();
    if (!server)
        return;
    // A copy of the session with only its folder and database switched to the server's, so the
    // prompter and the rest stay shared.
    ui::Session onServer = session;
    onServer.ruta = server->ruta;
    onServer.database = server->database;
    const SearchTimes pg = searches(onServer, QStringLiteral("PostgreSQL"), false, 50);
    // For example, a server median of 3 ms against 1.5 ms on the file gives 2x, against a target
    // of 3.
    const std::pair<const char *, double> ratios[] = {
        { "number", pg.number.median / file.number.median }, { "plate", pg.plate.median / file.plate.median }, { "elaboration date", pg.date.median / file.date.median },
        { "company", pg.company.median / file.company.median }, { "driver", pg.driver.median / file.driver.median },
    };
    for (const auto &[what, ratio] : ratios)
        report(QStringLiteral("query screen: search by %1, PostgreSQL / SQLite (warm)").arg(QLatin1String(what)), ratio, QStringLiteral("x"), 3);
});

} // namespace
} // namespace zolb::bench
