#include "app/prompter.h"
#include "app/session.h"
#include "bench/harness.h"
#include "bench/synthetic.h"
#include "query/consulta.h"
#include "query/impresion.h"
#include "store/extractrecord.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QTableWidget>

namespace zolb::bench {

namespace {

// Each search of the query screen over 1,000,000 extracts, until its grid is filled.
Register querySection("query", [] {
    const SyntheticDatabase &db = syntheticDatabase();
    SilentPrompter prompter;
    Session session = syntheticSession(prompter);
    Consulta screen(session);
    int i = 0;
    auto next = [&i] { i = (i * 7919 + 13) % 100000; return i; };
    auto rows = [&screen] { return screen.grid()->rowCount(); };

    report(QStringLiteral("query screen: search by number, grid filled"), medianMs(50, [&] {
        screen.box(0)->setText(syntheticExtractNumber(next() * 10));
        screen.searchByNumber();
    }), QStringLiteral("ms"), 100);
    report(QStringLiteral("query screen: search by plate, grid filled and sorted"), medianMs(50, [&] {
        screen.box(2)->setText(syntheticPlate(next()));
        screen.searchByPlate();
    }), QStringLiteral("ms"), 100);
    std::printf("  (%d rows per plate)\n", rows());
    int day = 0;
    auto *picker = screen.findChild<QDateEdit *>(QStringLiteral("dtfecha1"));
    report(QStringLiteral("query screen: search by elaboration date, grid filled and sorted"), medianMs(20, [&] {
        day = (day + 37) % 1000;
        picker->setDate(QDate(2024, 1, 1).addDays(day));
        screen.searchByDate();
    }), QStringLiteral("ms"), 100);
    std::printf("  (%d rows per day)\n", rows());
    report(QStringLiteral("query screen: company chosen from its list, grid filled"), medianMs(50, [&] {
        screen.chooseCompany(syntheticName(next()));
    }), QStringLiteral("ms"), 100);
    report(QStringLiteral("query screen: driver chosen from its list, grid filled"), medianMs(50, [&] {
        screen.chooseDriver(syntheticName(next()));
    }), QStringLiteral("ms"), 100);
    std::printf("  (%d rows per driver)\n", rows());

    Impresion viewer(session);
    report(QStringLiteral("extract viewer: one extract read and loaded"), medianMs(100, [&] {
        viewer.load(*store::readExtract(db.database, syntheticExtractNumber(next() * 10)));
    }), QStringLiteral("ms"), 20);
});

} // namespace
} // namespace zolb::bench
