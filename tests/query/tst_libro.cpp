/*
 * Tests the book of extracts over a date span. A folder is seeded with five extracts and a log of
 * acts, and query::readBook is checked for which lines, act counts and per-day totals it returns.
 * The tests also check how a plate, party or driver filter narrows the book. The Libro screen is
 * then driven with typed dates and mouse clicks to check its prompts, its grid rows, its exported
 * CSV and the width of its day-total rows. Each test builds its own BookFolder, so no data carries
 * from one test to the next.
 */
#include "../reference/modal.h"
#include "query/extractbook.h"
#include "screens/query/libro.h"
#include "store/actlog.h"
#include "store/values.h"
#include "support/testfolder.h"
#include "support/typing.h"
#include "ui/maskeddateedit.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace zolb;

namespace {

// Stores an extract elaborated on day (contract 0012 in its number) with its drivers.
void storeExtract(test::TestFolder &folder, const QString &number, const QDate &day, const QString &party,
                  const QString &plate, const QStringList &drivers)
{
    // The party's NIT is "900" plus the number's last two characters. The span runs from the day
    // after elaboration to three days after, and each cédula is "C" plus the driver's name.
    // Example: number(4) on 5 March gives NIT 90004 and the span 6 to 8 March. With one driver,
    // the second driver's fields are bound as null QStrings.
    folder.exec(QStringLiteral("INSERT INTO zolb (nzolb, fecha_elab, nit_ct, contratante, placa, fecha_inicial, fecha_final, "
                               "conductor1, nombre_con1, conductor2, nombre_con2) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                { number, store::toIsoDate(day), QStringLiteral("900") + number.right(2), party, plate,
                  store::toIsoDate(day.addDays(1)), store::toIsoDate(day.addDays(3)), QStringLiteral("C") + drivers.value(0),
                  drivers.value(0), drivers.size() > 1 ? QStringLiteral("C") + drivers.value(1) : QString(), drivers.value(1) });
}

QString number(int n)
{
    // The number is a fixed prefix, contract 0012 and a four-digit sequence. So its last four
    // characters identify the extract, and its last two feed the party's NIT.
    return QStringLiteral("2080034142024") + QStringLiteral("0012") + store::fourDigitText(n);
}

// Extract 1 falls on the leap day before March, 2 and 3 on 1 March, 4 on 5 March and 5 in April.
// So a March span holds only 2, 3 and 4.
struct BookFolder : test::TestFolder {
    BookFolder()
    {
        storeExtract(*this, number(1), QDate(2024, 2, 29), QStringLiteral("COLEGIO"), QStringLiteral("ABC 123"), { "ANA" });
        // The party holds a semicolon and quotes, so the CSV export has to quote the field and
        // double them. Extract 2 has two drivers, so both driver slots are filled.
        storeExtract(*this, number(2), QDate(2024, 3, 1), QStringLiteral("EMPRESA; \"LA ÚNICA\""), QStringLiteral("XYZ 789"),
                     { "PEÑA LUIS", "ANA" });
        storeExtract(*this, number(3), QDate(2024, 3, 1), QStringLiteral("COLEGIO"), QStringLiteral("ABC 123"), { "PEÑA LUIS" });
        storeExtract(*this, number(4), QDate(2024, 3, 5), QStringLiteral("COLEGIO"), QStringLiteral("ABC 123"), { "ANA" });
        storeExtract(*this, number(5), QDate(2024, 4, 1), QStringLiteral("COLEGIO"), QStringLiteral("ABC 123"), { "ANA" });
        // Extract 2 gets an issue, a modification and two reprints, extract 3 one reprint, and
        // extract 5 a modification that lies outside March. The tests expect issues not to be
        // counted, so extract 2 reads one modification and two reprints.
        QSqlDatabase db = session.database.connection();
        QSqlError error;
        for (const auto &[kind, n] : { std::pair { store::ActKind::Issue, 2 }, std::pair { store::ActKind::Modification, 2 },
                                       std::pair { store::ActKind::Reprint, 2 }, std::pair { store::ActKind::Reprint, 2 },
                                       std::pair { store::ActKind::Reprint, 3 }, std::pair { store::ActKind::Modification, 5 } })
            store::recordAct(db, kind, number(n), kind == store::ActKind::Reprint ? store::reprintDetail(QStringLiteral("PDF"), 1)
                                                                                  : QString(), QString(), &error);
    }
};

// Reduces a book to the sequence part of each line's number, kept in the book's order.
QStringList numbers(const query::Book &book)
{
    QStringList found;
    for (const query::BookLine &line : book.lines)
        found << line.nzolb.right(4);
    return found;
}

} // namespace

class TestLibro : public QObject
{
    Q_OBJECT

private slots:
    void theBookHoldsTheSpanWithItsActsAndDayTotals()
    {
        BookFolder folder;
        QVERIFY(folder.isValid());
        // The first day of the span is included, since extracts 2 and 3, elaborated on 1 March,
        // come back.
        const query::Book book = query::readBook(folder.session.database, { QDate(2024, 3, 1), QDate(2024, 3, 31) });
        QVERIFY2(book.ok, qPrintable(book.error));
        QCOMPARE(numbers(book), (QStringList { "0002", "0003", "0004" }));
        // This is extract 0002, the first line in March. Its first and last days come from the
        // stored span, elaboration plus one and plus three days.
        const query::BookLine &second = book.lines.first();
        QCOMPARE(second.elaborated, QDate(2024, 3, 1));
        QCOMPARE(second.contratante, QStringLiteral("EMPRESA; \"LA ÚNICA\""));
        QCOMPARE(second.contrato, QStringLiteral("0012"));
        QCOMPARE(second.placa, QStringLiteral("XYZ 789"));
        QCOMPARE(second.drivers, (QStringList { "PEÑA LUIS", "ANA" }));
        QCOMPARE(second.firstDay, QDate(2024, 3, 2));
        QCOMPARE(second.lastDay, QDate(2024, 3, 4));
        QCOMPARE(second.modifications, 1);
        QCOMPARE(second.reprints, 2);
        QCOMPARE(book.lines.at(1).reprints, 1);
        // Extract 4 has no logged acts, so both of its counts are zero.
        QCOMPARE(book.lines.at(2).modifications + book.lines.at(2).reprints, 0);
        // Totals are given only for days that have extracts: two on 1 March and one on 5 March.
        QCOMPARE(book.days, (QList<query::DayTotal> { { QDate(2024, 3, 1), 2 }, { QDate(2024, 3, 5), 1 } }));
    }

    // Matching ignores case, a party matches by name or NIT, and a driver matches by name or
    // cédula in either driver slot. The plate row leaves out 0001 and 0005 although they share the
    // plate, because they fall outside March.
    void theBookIsNarrowedToOnePlatePartyOrDriver_data()
    {
        QTest::addColumn<QString>("placa");
        QTest::addColumn<QString>("party");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("plate, any case") << "abc 123" << QString() << QString() << QStringList { "0003", "0004" };
        QTest::newRow("party by name") << QString() << "empresa; \"la única\"" << QString() << QStringList { "0002" };
        QTest::newRow("party by NIT") << QString() << "90004" << QString() << QStringList { "0004" };
        QTest::newRow("second driver by name") << QString() << QString() << "ana" << QStringList { "0002", "0004" };
        QTest::newRow("driver by cédula") << QString() << QString() << "CPEÑA LUIS" << QStringList { "0002", "0003" };
        QTest::newRow("nobody") << QString() << QString() << "NADIE" << QStringList {};
    }
    void theBookIsNarrowedToOnePlatePartyOrDriver()
    {
        QFETCH(QString, placa);
        QFETCH(QString, party);
        QFETCH(QString, driver);
        QFETCH(QStringList, expected);
        BookFolder folder;
        const query::Book book
            = query::readBook(folder.session.database, { QDate(2024, 3, 1), QDate(2024, 3, 31), placa, party, driver });
        QVERIFY(book.ok);
        QCOMPARE(numbers(book), expected);
    }

    void aSpanTheWrongWayRoundIsRefused()
    {
        BookFolder folder;
        // The span runs from 31 March back to 1 March, so the end comes before the start.
        const query::Book book = query::readBook(folder.session.database, { QDate(2024, 3, 31), QDate(2024, 3, 1) });
        QVERIFY(!book.ok);
        QVERIFY(book.error.contains(QStringLiteral("fecha final")));
    }

    // The screen: the span typed into masked boxes, a wrong date refused with the program's message, the
    // book exported with its day totals.
    void theScreenReadsTheSpanAndExports()
    {
        BookFolder folder;
        screens::Libro screen(folder.session);
        screen.show();
        QApplication::setActiveWindow(&screen);
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        // Before anything is typed, the from box shows the first day of the current month.
        QCOMPARE(screen.fromBox()->maskedText(), store::toDmy(QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1)));

        screen.fromBox()->setFocus();
        screen.fromBox()->selectAll();
        // 30 February 2024 is not a date, so moving focus to the to box raises the first prompt.
        test::typeText(screen.fromBox(), QStringLiteral("30022024"));
        screen.toBox()->setFocus();
        screen.toBox()->selectAll();
        test::typeText(screen.toBox(), QStringLiteral("31032024"));
        QTRY_COMPARE(folder.prompter.count(), 1); // leaving the wrong date
        QTest::mouseClick(screen.findChild<QPushButton *>(QStringLiteral("buscar")), Qt::LeftButton);
        // Searching while the date is still wrong prompts again with the program's message and
        // fills no rows.
        QTRY_COMPARE(folder.prompter.count(), 2);
        QCOMPARE(folder.prompter.lastText(), QStringLiteral(" La Fecha no es válida "));
        QCOMPARE(screen.model()->rowCount(), 0);

        screen.fromBox()->setFocus();
        screen.fromBox()->selectAll();
        test::typeText(screen.fromBox(), QStringLiteral("01032024"));
        QTest::mouseClick(screen.findChild<QPushButton *>(QStringLiteral("buscar")), Qt::LeftButton);
        // With a valid span, the search raises no further prompt.
        QCOMPARE(folder.prompter.count(), 2);
        // Three lines and two day totals.
        QCOMPARE(screen.model()->rowCount(), 5);
        // The grid holds the two lines of 1 March, then its total at row 2, then the line of 5
        // March and its total at row 4.
        QCOMPARE(screen.model()->index(2, 0).data().toString(), QStringLiteral("TOTAL 01/03/2024: 2 extracto(s)"));
        QCOMPARE(screen.totalLabel()->text(), QStringLiteral("3 extracto(s) en 2 día(s)"));

        const QString csv = folder.file(QStringLiteral("libro.csv"));
        // The scripted prompter answers the export's request for a file name with a path inside
        // the test folder.
        folder.prompter.answerInput(csv);
        QTest::mouseClick(screen.findChild<QPushButton *>(QStringLiteral("exportar")), Qt::LeftButton);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file starts with the UTF-8 byte order mark, separates fields with semicolons and
        // ends lines with CRLF.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF" "NUMERO;FECHA;CONTRATANTE;CONTRATO;PLACA;CONDUCTORES;FECHA INICIAL;FECHA FINAL;"
                                 "MODIFICACIONES;REIMPRESIONES\r\n"));
        // The field holding the separator is quoted with its inner quotes doubled. Drivers are
        // joined by a comma and a space, and dates are written day/month/year.
        QVERIFY(bytes.contains((number(2) + QStringLiteral(";01/03/2024;\"EMPRESA; \"\"LA ÚNICA\"\"\";0012;XYZ 789;PEÑA LUIS, ANA;"
                                                            "02/03/2024;04/03/2024;1;2\r\n")).toUtf8()));
        // The last day's total closes the file, after every line.
        QVERIFY(bytes.endsWith("TOTAL 05/03/2024: 1 extracto(s)\r\n"));
    }

    // A day's total reads whole across the line, however narrow the number's column; a book read again
    // spans its own totals, never the rows where the last one had them.
    void aDayTotalIsShownWhole()
    {
        BookFolder folder;
        screens::Libro screen(folder.session);
        screen.resize(900, 500);
        screen.show();
        QApplication::setActiveWindow(&screen);
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        // Types both dates as the operator does, then searches and runs pending events so the grid
        // is laid out before it is measured.
        const auto consult = [&](const QString &from, const QString &to) {
            for (const auto &[box, text] : { std::pair { screen.fromBox(), from }, std::pair { screen.toBox(), to } }) {
                box->setFocus();
                box->selectAll();
                test::typeText(box, text);
            }
            QTest::mouseClick(screen.findChild<QPushButton *>(QStringLiteral("buscar")), Qt::LeftButton);
            QApplication::processEvents();
        };
        // Totals are measured in the grid's font made bold. So the check passes only if a total
        // row has room for its text in bold.
        QFont bold = screen.grid()->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        // From 29 February, the leap-day extract adds a line and a total at the top, which puts
        // totals at rows 1, 4 and 6. From 1 March they sit at rows 2 and 4. Running the second
        // read after the first checks that row 1 loses the span it had as a total.
        for (const auto &[from, to, totals] : { std::tuple { "29022024", "31032024", QList<int> { 1, 4, 6 } },
                                                std::tuple { "01032024", "31032024", QList<int> { 2, 4 } } }) {
            consult(QString::fromLatin1(from), QString::fromLatin1(to));
            QCOMPARE(folder.prompter.count(), 0);
            for (int row = 0; row < screen.model()->rowCount(); ++row) {
                const QModelIndex first = screen.model()->index(row, 0);
                if (!totals.contains(row)) {
                    // An ordinary line must span only its own first cell.
                    QCOMPARE(screen.grid()->columnSpan(row, 0), 1);
                    continue;
                }
                const QString text = first.data().toString();
                QVERIFY2(text.startsWith(QStringLiteral("TOTAL ")), qPrintable(text));
                // The first cell of a total, spanned across the row, must be wider than the text's
                // advance.
                QVERIFY2(screen.grid()->visualRect(first).width() > metrics.horizontalAdvance(text),
                         qPrintable(QStringLiteral("%1 in %2 pixels").arg(text).arg(screen.grid()->visualRect(first).width())));
            }
        }
    }
};

// QTEST_MAIN creates the QApplication the screens need and runs each private slot as a test.
QTEST_MAIN(TestLibro)
#include "tst_libro.moc"
