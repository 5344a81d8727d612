/*
 * Builds a large temporary program store and times two screens reading it, failing the run on
 * wrong contents or any message shown. WatchStore fills the store under one connection, closes it
 * and reopens it under "watch", counting while it writes how many papers the watch list must show.
 * The "watch" section opens the Vencimientos screen in a main window, times opening and refreshing
 * it, and checks its row count and order. The "book" section times the Libro screen over one month
 * of the synthetic session's extracts.
 */
#include "bench/harness.h"
#include "bench/synthetic.h"
#include "reference/paperwatch.h"
#include "screens/query/libro.h"
#include "screens/reference/vencimientos.h"
#include "shell/mainwindow.h"
#include "store/database.h"
#include "store/values.h"
#include "ui/maskeddateedit.h"
#include "ui/session.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

namespace zolb::bench {

namespace {

// 10,000 vehicles with their five papers and 30,000 drivers, as an office renews them: a vehicle's papers (yearly)
// spread from two weeks ago to a year ahead, a licence (three-yearly) from a month ago to three years ahead. How
// many lapse within 30 days is counted as they are made (about 7,800 lines).
struct WatchStore {
    // Declared before lapsing so it is destroyed last, after the destructor has closed the
    // connection to the store inside it.
    QTemporaryDir dir;
    // Papers dated at most 30 days ahead, already lapsed ones included; the watch screen must list
    // exactly this many rows.
    int lapsing = 0;

    WatchStore()
    {
        const QDate today = QDate::currentDate();
        store::openProgramDatabase(dir.path(), QStringLiteral("watch-build"));
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("watch-build"));
        QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = OFF"));
        // Spreads index i over [-lapsedFor, span - 1] days from today. For i = 1, span 365, lapsed
        // 15: 7919 % 380 = 319, minus 15 gives 304 days ahead, not lapsing; for i = 0 it gives
        // -15, counted.
        const auto date = [&](int i, int span, int lapsedFor) {
            const int days = (i * 7919) % (span + lapsedFor) - lapsedFor;
            if (days <= 30)
                ++lapsing;
            return store::toDmy(today.addDays(days));
        };
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO vehiculos (placa, marca, clase, fecha_op, fecha_soat, fecha_tecnomecanica, "
                                      "fecha_rcc, fecha_rce) VALUES (?,?,?,?,?,?,?,?)"));
        for (int i = 0; i < 10000; ++i) {
            insert.addBindValue(syntheticPlate(i));
            insert.addBindValue(QStringLiteral("MARCA"));
            insert.addBindValue(QStringLiteral("BUS"));
            for (int p = 0; p < 5; ++p)
                insert.addBindValue(date(i * 5 + p, 365, 15));
            insert.exec();
        }
        insert.prepare(QStringLiteral("INSERT INTO conductores (cedula, nombre, licencia, fecha_v) VALUES (?,?,?,?)"));
        for (int i = 0; i < 30000; ++i) {
            insert.addBindValue(syntheticId(i));
            insert.addBindValue(syntheticName(i));
            insert.addBindValue(QStringLiteral("LIC%1").arg(i));
            insert.addBindValue(date(50000 + i, 1095, 30));
            insert.exec();
        }
        db.commit();
        insert.finish();
        // Drops this handle first so no connection object still refers to "watch-build" when it is
        // closed.
        db = QSqlDatabase();
        store::closeDatabase(QStringLiteral("watch-build"));
        // Reopened under the name the section's session uses, so the screen reads a store whose
        // build connection is gone.
        store::openProgramDatabase(dir.path(), QStringLiteral("watch"));
    }
    ~WatchStore() { store::closeDatabase(QStringLiteral("watch")); }
};

Register watchSection("watch", [] {
    WatchStore made;
    SilentPrompter prompter;
    ui::Session session;
    session.ruta = made.dir.path();
    session.database = store::Database(QStringLiteral("watch"));
    session.prompter = &prompter;
    shell::MainWindow window(session);
    session.screens = &window;
    // The window builds the screen from this factory each time showScreen opens it, so every timed
    // run makes a new screen.
    window.registerScreen(ui::ScreenId::Vencimientos, [](ui::Session &s) { return new screens::Vencimientos(s); });
    window.show();
    QApplication::processEvents();

    report(QStringLiteral("watch list opened, read and painted (10,000 vehicles, 30,000 drivers)"), timeMs(9, [&] {
        window.closeScreen(ui::ScreenId::Vencimientos);
        // Delivers pending deferred deletes now, so tearing down the closed screen falls inside
        // the timed run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.showScreen(ui::ScreenId::Vencimientos);
        QApplication::processEvents();
        // repaint paints at once instead of queueing, so the timing includes the paint.
        window.findScreen(ui::ScreenId::Vencimientos)->repaint();
    }), QStringLiteral("ms"), 50);
    auto *screen = qobject_cast<screens::Vencimientos *>(window.findScreen(ui::ScreenId::Vencimientos));
    // Also fails when the screen is missing or is not a Vencimientos, printing -1 as its row
    // count.
    expect(screen && screen->model()->rowCount() == made.lapsing,
           QStringLiteral("the watch lists %1 papers, %2 lapse within 30 days")
               .arg(screen ? screen->model()->rowCount() : -1)
               .arg(made.lapsing));
    const QList<reference::LapsingPaper> &shown = screen->model()->papers();
    // Soonest first: each paper's date must not come before the previous one's.
    expect(std::is_sorted(shown.cbegin(), shown.cend(),
                          [](const auto &a, const auto &b) { return a.date < b.date; }),
           QStringLiteral("the watch is not soonest first"));

    // Refreshes the screen already open, with no window or screen creation, unlike the first
    // timing.
    report(QStringLiteral("watch list read again and painted"), timeMs(21, [&] {
        screen->refresh();
        screen->grid()->viewport()->repaint();
    }), QStringLiteral("ms"), 50);
    window.close();
    expect(prompter.messages == 0, QStringLiteral("the watch showed a message"));
});

Register bookSection("book", [] {
    SilentPrompter prompter;
    ui::Session session = syntheticSession(prompter);
    screens::Libro screen(session);
    screen.resize(1200, 800);
    screen.show();
    QApplication::processEvents();
    int month = 0;
    report(QStringLiteral("book of one month (1,000,000 extracts) read, shown and painted"), timeMs(9, [&] {
        // Cycles through the months February to October 2024; the first run takes February, 29
        // days.
        const QDate first = QDate(2024, 2 + month++ % 9, 1);
        screen.fromBox()->setMaskedText(store::toDmy(first));
        screen.toBox()->setMaskedText(store::toDmy(first.addMonths(1).addDays(-1)));
        expect(screen.consultar(), QStringLiteral("the book was not read"));
        QApplication::processEvents();
        screen.grid()->viewport()->repaint();
        const int days = first.daysInMonth();
        // The synthetic store is expected to hold 1,000 extracts a day, so February must give
        // 29,000 lines and 29 days.
        expect(screen.model()->book().lines.size() == days * 1000 && screen.model()->book().days.size() == days,
               QStringLiteral("the book of %1 holds %2 extracts").arg(first.toString(Qt::ISODate)).arg(screen.model()->book().lines.size()));
    }), QStringLiteral("ms"), 200);
    expect(prompter.messages == 0, QStringLiteral("the book showed a message"));
});

} // namespace
} // namespace zolb::bench
