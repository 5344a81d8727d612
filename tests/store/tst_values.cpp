/*
 * Data-driven Qt tests for the store's value conversions: zero-padding numbers to four digits,
 * reading, checking and writing day/month/year text, and round trips through ISO dates. Each
 * *_data slot fills a table, and the matching slot of the same name fetches its rows one at a
 * time.
 */
#include "store/values.h"

#include <QTest>

using namespace zolb::store;

class TestValues : public QObject
{
    Q_OBJECT

private slots:
    void fourDigitText_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0000";
        QTest::newRow("7") << qint64(7) << "0007";
        QTest::newRow("14") << qint64(14) << "0014";
        QTest::newRow("45") << qint64(45) << "0045";
        QTest::newRow("99") << qint64(99) << "0099";
        QTest::newRow("123") << qint64(123) << "0123";
        QTest::newRow("999") << qint64(999) << "0999";
        QTest::newRow("1234") << qint64(1234) << "1234";
        // Numbers longer than four digits keep every digit and are not cut, so 10000 gives
        // "10000".
        QTest::newRow("10000") << qint64(10000) << "10000";
    }
    void fourDigitText()
    {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(zolb::store::fourDigitText(n), text);
    }

    void dayMonthYear_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("leap day") << "29/02/2024" << QDate(2024, 2, 29);
        QTest::newRow("no 31 February") << "31/02/2024" << QDate();
        QTest::newRow("no 29 February 2023") << "29/02/2023" << QDate();
        // Underscores stand for the unfilled places of an input mask, so such text is no date.
        QTest::newRow("empty mask") << "__/__/____" << QDate();
        QTest::newRow("partly filled") << "12/05/20__" << QDate();
        QTest::newRow("month 13") << "01/13/2024" << QDate();
        QTest::newRow("plain") << "05/03/2024" << QDate(2024, 3, 5);
        QTest::newRow("empty") << "" << QDate();
    }
    void dayMonthYear()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(parseDmy(text), date);
        // Validity must agree with parsing, and only a valid date is written back, so rows without
        // a date check no text.
        QCOMPARE(isValidDmy(text), date.isValid());
        if (date.isValid())
            QCOMPARE(toDmy(date), text);
    }

    void isoDatesRoundTrip()
    {
        const QDate day(2024, 12, 31);
        QCOMPARE(toIsoDate(day), QStringLiteral("2024-12-31"));
        QCOMPARE(fromIsoDate(toIsoDate(day)), day);
        // An invalid date gives empty ISO text, not a placeholder.
        QVERIFY(toIsoDate(QDate()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"
