/*
 * Checks the extract searches against a fresh test folder. storeExtract writes sample extracts
 * with a chosen number, plate, elaboration date, drivers and contratante. ExtractSearch is then
 * queried, and the hit numbers are compared with expected lists, order included. On the SQLite
 * file, the statement and bound values that ExtractSearch exposes are replayed in the stock
 * sqlite3 shell, which must return the same rows and plan them through an index. On a server, the
 * generic plan of the prepared statement must use an index instead. Each test builds its own
 * TestFolder, so no stored rows carry over between tests.
 */
#include "query/extractsearch.h"
#include "store/actlog.h"
#include "store/datasource.h"
#include "store/extractrecord.h"
#include "support/sampleextract.h"
#include "support/testfolder.h"

#include <QProcess>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QTest>

using namespace zolb;
using query::ExtractHit;
using query::ExtractSearch;

namespace {

// Starts from sampleExtract and overrides only the fields the searches look at, plus a fixed start
// date. QVERIFY inside a void helper only returns from the helper; the calling test is marked
// failed but keeps running.
void storeExtract(test::TestFolder &folder, const QString &number, const QString &plate, const QDate &made,
           const QStringList &drivers = {}, const QString &company = QStringLiteral("COLEGIO"))
{
    store::ExtractRecord r = test::sampleExtract();
    // Clears the sample's drivers, so that only the ones given here are stored.
    r.conductores = {};
    r.nzolb = number;
    r.placa = plate;
    r.fecha_elab = made;
    r.fecha_inicial = QDate(2024, 3, 5);
    r.contratante = company;
    // Driver k goes into group k. An empty name stores a null id and an empty name, so { "",
    // "LUIS" } leaves group 0 blank and fills group 1 with id "ID1".
    for (int k = 0; k < drivers.size(); ++k)
        r.conductores[k] = { drivers[k].isEmpty() ? QString() : QStringLiteral("ID%1").arg(k), drivers[k], {}, {} };
    QVERIFY(store::insertExtract(folder.session.database, r, nullptr));
}

// What the stock sqlite3 shell prints for one statement with its values bound, one line per row.
QStringList shell(const QString &file, const QString &script)
{
    // Runs with -batch and -readonly: the shell reads the script from stdin and cannot change the
    // file under test.
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), { QStringLiteral("-batch"), QStringLiteral("-readonly"), file });
    if (!sqlite.waitForStarted())
        return { QStringLiteral("sqlite3 no arranca: ") + sqlite.errorString() };
    sqlite.write(script.toUtf8());
    // Closing stdin gives the shell end-of-file, so it exits after the script instead of waiting
    // until waitForFinished's default timeout.
    sqlite.closeWriteChannel();
    sqlite.waitForFinished();
    const QString errors = QString::fromUtf8(sqlite.readAllStandardError());
    // SkipEmptyParts drops the empty piece after the final newline.
    QStringList lines = QString::fromUtf8(sqlite.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Anything on stderr or a nonzero exit is appended as an "error:" line, so the output can no
    // longer equal the expected list.
    if (!errors.isEmpty() || sqlite.exitCode() != 0)
        lines << QStringLiteral("error: ") + errors;
    return lines;
}

// Keeps the hit numbers in the order the search returned them, so list comparisons also check
// ordering.
QStringList numbers(const std::optional<QList<ExtractHit>> &hits)
{
    QStringList all;
    for (const ExtractHit &h : *hits)
        all << h.nzolb;
    return all;
}

} // namespace

// Qt Test runs each private slot as a test case; a slot whose name ends in _data supplies the rows
// for the slot of the same name.
class TestExtractSearch : public QObject
{
    Q_OBJECT

private slots:
    // The rows expect numeric strings to be ordered by value with no loss of precision. Two
    // 21-digit numbers differ only in their last digit; "999" sorts below "1000"; "0010" sorts
    // above "9" because it is 10; "0007" equals "7". A text cell "A1" sorts above the number "9".
    void compareCells_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("numbers beyond double precision") << "208003414202400120008" << "208003414202400120007" << 1;
        QTest::newRow("shorter number is smaller") << "999" << "1000" << -1;
        QTest::newRow("leading zeros") << "0010" << "9" << 1;
        QTest::newRow("equal numbers") << "0007" << "7" << 0;
        QTest::newRow("text against number") << "A1" << "9" << 1;
    }
    void compareCells()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int c = query::compareCells(a, b);
        // Only the sign of compareCells is checked: (c > 0) - (c < 0) maps any result to -1, 0 or
        // 1.
        QCOMPARE((c > 0) - (c < 0), sign);
    }

    // Four extracts are stored: three share a plate, one was made yesterday, and one has a third
    // driver. Their numbers are inserted out of order, so sorting by the search shows up in the
    // results.
    void searchesFindWhatTheyShould()
    {
        test::TestFolder folder;
        const QDate today = QDate::currentDate();
        storeExtract(folder, QStringLiteral("208003414202400120009"), QStringLiteral("ABC 123"), today, { "LUIS", "EVA" }, "O'HARA S.A.");
        storeExtract(folder, QStringLiteral("208003414202400120011"), QStringLiteral("ABC 123"), today.addDays(-1), { "", "LUIS" });
        storeExtract(folder, QStringLiteral("208003414202400120010"), QStringLiteral("ABC 123"), today, { "ANA", "EVA", "LUIS" });
        storeExtract(folder, QStringLiteral("208003414202400120012"), QStringLiteral("XYZ 999"), today);
        const ExtractSearch search(folder.session.database);

        // A lower-case plate matches the stored upper-case one. The expected order is by number,
        // descending (…011, …010, …009), not the order of insertion.
        QCOMPARE(numbers(search.byPlate(QStringLiteral("abc 123"))),
                 (QStringList { "208003414202400120011", "208003414202400120010", "208003414202400120009" }));
        QCOMPARE(numbers(search.byNumber(QStringLiteral("208003414202400120010"))), QStringList { "208003414202400120010" });
        // Only the two extracts made today match; yesterday's …011 is left out. These also come
        // back with the highest number first.
        QCOMPARE(numbers(search.byElaborationDate(today)),
                 (QStringList { "208003414202400120012", "208003414202400120010", "208003414202400120009" }));
        // A third driver is not looked at; natural order is kept.
        QCOMPARE(numbers(search.byDriver(QStringLiteral("LUIS"))), (QStringList { "208003414202400120009", "208003414202400120011" }));
        // A contratante containing an apostrophe is matched as a bound value, not spliced into the
        // statement text.
        QCOMPARE(numbers(search.byContratante(QStringLiteral("O'HARA S.A."))), QStringList { "208003414202400120009" });
        // A number that is not stored gives an engaged, empty list, not an empty optional.
        QVERIFY(search.byNumber(QStringLiteral("NONE"))->isEmpty());

        const auto hit = search.byNumber(QStringLiteral("208003414202400120009"))->first();
        // Expected hit fields: the number, the contratante, the start date as dd/MM/yyyy text, the
        // plate, and the first two drivers' names.
        QCOMPARE(hit, (ExtractHit { "208003414202400120009", "O'HARA S.A.", "05/03/2024", "ABC 123", "LUIS", "EVA" }));
        // No search puts a message in front of the operator.
        QCOMPARE(folder.prompter.count(), 0);

        // After the reset, all four extracts carry the date five days before today, yesterday's
        // one included, and none is left on today.
        QVERIFY(search.resetElaborationDates(today));
        QCOMPARE(search.byElaborationDate(today.addDays(-5))->size(), 4);
        QVERIFY(search.byElaborationDate(today)->isEmpty());
        // The reset leaves its trace, seen from any extract's history.
        const auto acts = store::actsOf(folder.session.database.connection(), QStringLiteral("208003414202400120010"));
        // The reset is recorded as one act of kind "FECHAS". It appears in extract …010's history
        // even though no act names that extract alone.
        QVERIFY(acts && acts->size() == 1);
        QCOMPARE(acts->first().acto, QStringLiteral("FECHAS"));
        QCOMPARE(store::describeDetail(acts->first()),
                 QStringLiteral("fecha de elaboración %1 en 4 extractos")
                     .arg(today.addDays(-5).toString(QStringLiteral("dd/MM/yyyy"))));
    }

    // The criterion is carried as an int column and cast back to ExtractSearch::Criterion in the
    // test.
    void theStockShellGetsTheSameRows_data()
    {
        QTest::addColumn<int>("criterion");
        QTest::addColumn<QString>("typed");
        QTest::newRow("number") << int(ExtractSearch::Criterion::Number) << "208003414202400120010";
        QTest::newRow("plate, lower case") << int(ExtractSearch::Criterion::Plate) << "abc 123";
        QTest::newRow("day") << int(ExtractSearch::Criterion::ElaborationDate) << "2024-03-05";
        QTest::newRow("contratante with ñ and an accent") << int(ExtractSearch::Criterion::Contratante) << "colegio peña josé";
        QTest::newRow("accent counts") << int(ExtractSearch::Criterion::Contratante) << "COLEGIO PENA JOSE";
        QTest::newRow("apostrophe") << int(ExtractSearch::Criterion::Contratante) << "O'HARA S.A.";
        QTest::newRow("driver in either group") << int(ExtractSearch::Criterion::Driver) << "núñez luis";
    }
    void theStockShellGetsTheSameRows()
    {
        QFETCH(int, criterion);
        QFETCH(QString, typed);
        // The shell can only open the SQLite file, so these rows are skipped when the folder lives
        // on a server.
        if (test::TestFolder::onServer())
            QSKIP("the sqlite3 shell reads the SQLite file only");
        test::TestFolder folder;
        const QDate day(2024, 3, 5);
        // The data mixes accented and plain spellings, a driver in group 0 and one in group 1, and
        // mixed-case contratantes. The plate "ABC 1234" would show up as an extra row if a plate
        // search matched by prefix.
        storeExtract(folder, QStringLiteral("208003414202400120009"), QStringLiteral("ABC 123"), day, { "NÚÑEZ LUIS" }, "O'HARA S.A.");
        storeExtract(folder, QStringLiteral("208003414202400120010"), QStringLiteral("ABC 123"), day.addDays(1), { "EVA", "NÚÑEZ LUIS" },
                     "COLEGIO PEÑA JOSÉ");
        storeExtract(folder, QStringLiteral("208003414202400120011"), QStringLiteral("XYZ 999"), day, { "NUNEZ LUIS" }, "COLEGIO PENA JOSE");
        storeExtract(folder, QStringLiteral("208003414202400120012"), QStringLiteral("ABC 1234"), day, {}, "Colegio Peña José");

        const auto kind = ExtractSearch::Criterion(criterion);
        QStringList script { QStringLiteral(".headers off"), QStringLiteral(".mode list") };
        // values() gives the values the statement binds, in parameter order.
        const QVariantList values = ExtractSearch::values(kind, typed);
        for (int i = 0; i < values.size(); ++i)
            script << QStringLiteral(".param set ?%1 \"'%2'\"").arg(i + 1).arg(values[i].toString().replace(QLatin1Char('\''), QStringLiteral("''")));
        script << ExtractSearch::statement(kind) + QLatin1Char(';');
        QStringList fromShell;
        // List mode separates columns with '|'. Only the first column of each row is kept, which
        // is compared with the hit numbers.
        for (const QString &line : shell(folder.file(QStringLiteral("zolb.mdb")), script.join(QLatin1Char('\n')) + QLatin1Char('\n')))
            fromShell << line.section(QLatin1Char('|'), 0, 0);

        const ExtractSearch search(folder.session.database);
        std::optional<QList<ExtractHit>> hits;
        switch (kind) {
        case ExtractSearch::Criterion::Number: hits = search.byNumber(typed); break;
        case ExtractSearch::Criterion::Plate: hits = search.byPlate(typed); break;
        case ExtractSearch::Criterion::ElaborationDate: hits = search.byElaborationDate(QDate::fromString(typed, Qt::ISODate)); break;
        case ExtractSearch::Criterion::Contratante: hits = search.byContratante(typed); break;
        case ExtractSearch::Criterion::Driver: hits = search.byDriver(typed); break;
        }
        QStringList fromProgram = numbers(hits);
        // A non-empty result rules out the case where both sides pass by being empty.
        QVERIFY(!fromProgram.isEmpty());
        // Both lists are sorted, so only the set of rows is compared, not their order.
        fromShell.sort();
        fromProgram.sort();
        QCOMPARE(fromShell, fromProgram);

        // The folded keys are indexed: no search walks the whole table.
        script.removeLast();
        script << QStringLiteral("EXPLAIN QUERY PLAN ") + ExtractSearch::statement(kind) + QLatin1Char(';');
        const QString plan = shell(folder.file(QStringLiteral("zolb.mdb")), script.join(QLatin1Char('\n')) + QLatin1Char('\n')).join(QLatin1Char(' '));
        // The plan must use an index and must not contain "SCAN zolb", the shell's wording for
        // reading the whole table.
        QVERIFY2(plan.contains(QLatin1String("USING INDEX")) && !plan.contains(QLatin1String("SCAN zolb")), qPrintable(plan));
    }

    void theStockShellChecksTheFile()
    {
        if (test::TestFolder::onServer())
            QSKIP("the sqlite3 shell reads the SQLite file only");
        test::TestFolder folder;
        storeExtract(folder, QStringLiteral("1"), QStringLiteral("ABC 123"), QDate(2024, 3, 5), { "PEÑA" });
        // A single "ok" line is the shell's answer when the file passes its integrity check.
        QCOMPARE(shell(folder.file(QStringLiteral("zolb.mdb")), QStringLiteral("PRAGMA integrity_check;\n")), QStringList { "ok" });
        // Sorting and comparing text need nothing the shell lacks.
        QCOMPARE(shell(folder.file(QStringLiteral("zolb.mdb")),
                       QStringLiteral("SELECT nombre_con1 FROM zolb WHERE placa > 'A' ORDER BY contratante, placa;\n")),
                 QStringList { "PEÑA" });
    }

    // On a server every search, and the names' prefix list, is served by an index whatever the value:
    // the plan checked is the one a prepared statement settles on, with whole-table reads ruled out
    // where an index could serve (the test tables are small enough that the server would read them whole).
    void theServerServesEachSearchFromAnIndex_data() { theStockShellGetsTheSameRows_data(); }
    // Reuses the shell test's rows, so every criterion and typed value is also checked on the
    // server.
    void theServerServesEachSearchFromAnIndex()
    {
        QFETCH(int, criterion);
        QFETCH(QString, typed);
        if (!test::TestFolder::onServer())
            QSKIP("the file's plans are checked with the sqlite3 shell");
        test::TestFolder folder;
        const auto kind = ExtractSearch::Criterion(criterion);
        QSqlDatabase db = folder.session.database.connection();
        // Rewrites the statement for PREPARE and returns the lines of its EXPLAIN. Each value is
        // turned into a literal by the driver's formatValue, so it can be passed in EXECUTE's
        // argument list.
        auto plan = [&db](const QString &statement, const QVariantList &values) {
            QString numbered = statement;
            QStringList literals;
            for (int n = 1; n <= values.size(); ++n) {
                // indexOf always finds the first '?' still left, so "a = ? AND b = ?" becomes "a =
                // $1 AND b = $2".
                numbered.replace(numbered.indexOf(QLatin1Char('?')), 1, QStringLiteral("$%1").arg(n));
                QSqlField field(QStringLiteral("v"), QMetaType(QMetaType::QString));
                field.setValue(values.at(n - 1));
                literals << db.driver()->formatValue(field);
            }
            QSqlQuery query(db);
            QStringList lines;
            // With enable_seqscan off, the planner picks an index wherever one can serve, even on
            // these small tables. force_generic_plan makes the plan independent of the values. If
            // any step fails, the error text is returned as the only line, which fails the
            // caller's check and shows why.
            if (!query.exec(QStringLiteral("SET enable_seqscan = off")) || !query.exec(QStringLiteral("SET plan_cache_mode = force_generic_plan"))
                || !query.exec(QStringLiteral("PREPARE plan_probado AS ") + numbered)
                || !query.exec(QStringLiteral("EXPLAIN EXECUTE plan_probado (%1)").arg(literals.join(QLatin1Char(',')))))
                return QStringList { query.lastError().text() };
            while (query.next())
                lines << query.value(0).toString();
            // Deallocating and resetting puts the connection back to its defaults and frees the
            // name plan_probado for the second call below.
            query.exec(QStringLiteral("DEALLOCATE plan_probado"));
            query.exec(QStringLiteral("RESET ALL"));
            return lines;
        };
        const QString searchPlan = plan(ExtractSearch::statement(kind), ExtractSearch::values(kind, typed)).join(QLatin1Char('\n'));
        QVERIFY2(searchPlan.contains(QLatin1String("Index")) && !searchPlan.contains(QLatin1String("Seq Scan")), qPrintable(searchPlan));
        // The driver-name prefix list uses the first two typed characters; for "núñez luis" that
        // is "nú". Its plan must go through the index conductores_nombre.
        const store::RecordSource names = store::RecordSource::whereStartsWith(
            QStringLiteral("conductores"), QStringLiteral("nombre"), typed.left(2), { QStringLiteral("nombre") });
        const QString listPlan = plan(QStringLiteral("SELECT nombre FROM conductores WHERE %1 ORDER BY rowid").arg(names.where), names.values)
                                     .join(QLatin1Char('\n'));
        QVERIFY2(listPlan.contains(QLatin1String("conductores_nombre")) && !listPlan.contains(QLatin1String("Seq Scan")), qPrintable(listPlan));
    }
};

// QTEST_GUILESS_MAIN creates only a core application, which is enough because no widget is built
// here.
QTEST_GUILESS_MAIN(TestExtractSearch)
#include "tst_extractsearch.moc"
