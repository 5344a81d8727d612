#include "issue/expiry.h"
#include "issue/numbering.h"
#include "store/datasource.h"
#include "store/values.h"
#include "support/testfolder.h"

#include <QTest>

using namespace zolb;
using namespace zolb::issue;

class TestNumbering : public QObject
{
    Q_OBJECT

private slots:
    void consecutiveFollowsTheCounter_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("consecutive");
        QTest::newRow("fresh") << "0000" << "0001";
        QTest::newRow("0") << "0" << "0001";
        QTest::newRow("8") << "8" << "0009";
        QTest::newRow("9") << "0009" << "0010";
        QTest::newRow("98") << "98" << "0099";
        QTest::newRow("99") << "99" << "0100";
        QTest::newRow("998") << "998" << "0999";
        QTest::newRow("999") << "999" << "1000";
        QTest::newRow("9998") << "9998" << "9999";
        QTest::newRow("wraps") << "9999" << "0001";
        QTest::newRow("beyond") << "12344" << "12345";
        QTest::newRow("blanks") << " 41 " << "0042";
    }
    void consecutiveFollowsTheCounter()
    {
        QFETCH(QString, stored);
        test::TestFolder folder;
        QVERIFY(folder.exec(QStringLiteral("UPDATE cextracto SET consecutivo = ?"), { stored }));
        store::DataSource counter(folder.session.database);
        counter.setRecordSource(store::RecordSource::wholeTable(QStringLiteral("cextracto")));
        QTEST(readNextConsecutive(counter).value_or(QStringLiteral("none")), "consecutive");
    }

    void counterThatIsNoNumberGivesNothing()
    {
        test::TestFolder folder;
        store::DataSource counter(folder.session.database);
        counter.setRecordSource(store::RecordSource::wholeTable(QStringLiteral("cextracto")));
        for (const char *bad : { "", "ABC", "-3", "12X" }) {
            QVERIFY(folder.exec(QStringLiteral("UPDATE cextracto SET consecutivo = ?"), { QString::fromLatin1(bad) }));
            QVERIFY2(!readNextConsecutive(counter), bad);
        }
        // No counter row at all: counting starts again.
        QVERIFY(folder.exec(QStringLiteral("DELETE FROM cextracto")));
        QCOMPARE(readNextConsecutive(counter), QStringLiteral("0001"));
    }

    void numberIsTheSixPartsJoined()
    {
        test::TestFolder folder;
        QVERIFY(folder.exec(QStringLiteral("INSERT INTO empresa (nit, razon, direccion_t, resolucion_t, Year) VALUES (?,?,?,?,?)"),
                            { "900", "EMPRESA", 208, " 0034 ", "2014" }));
        store::DataSource empresa(folder.session.database);
        const std::optional<CompanyIds> ids = readCompanyIds(empresa);
        QVERIFY(ids);
        const QString number = composeExtractNumber({ ids->officeCode, ids->resolution, ids->shortYear,
                                                      QStringLiteral("2024"), QStringLiteral("0012"), QStringLiteral("0007") });
        QCOMPARE(number, QStringLiteral("208003414202400120007"));
        QCOMPARE(number.size(), 21);
    }

    void companyIdsAreTakenAsStored()
    {
        // Whatever width a stored value has, it has in the number.
        CompanyIds ids = companyIds(QVariant(7), QStringLiteral("12345"), QStringLiteral("1998"));
        QCOMPARE(ids.officeCode, QStringLiteral("7"));
        QCOMPARE(ids.resolution, QStringLiteral("12345"));
        QCOMPARE(ids.shortYear, QStringLiteral("98"));
        ids = companyIds(QVariant(QStringLiteral(" 208 ")), QString(), QStringLiteral("14"));
        QCOMPARE(ids.officeCode, QStringLiteral("208"));
        QCOMPARE(ids.shortYear, QString());
    }

    void noCompanyRowGivesNothing()
    {
        test::TestFolder folder;
        store::DataSource empresa(folder.session.database);
        QVERIFY(!readCompanyIds(empresa));
    }

    void expiryCountsTodayAndUnreadableDatesAsExpired_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("expired");
        const QDate today = QDate::currentDate();
        QTest::newRow("yesterday") << store::toDmy(today.addDays(-1)) << true;
        QTest::newRow("today") << store::toDmy(today) << true;
        QTest::newRow("tomorrow") << store::toDmy(today.addDays(1)) << false;
        QTest::newRow("next year") << store::toDmy(today.addYears(1)) << false;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("blank mask") << "__/__/____" << true;
        QTest::newRow("no date") << "31/02/2030" << true;
        QTest::newRow("other form") << "2030-01-01" << true;
    }
    void expiryCountsTodayAndUnreadableDatesAsExpired()
    {
        QFETCH(QString, date);
        QTEST(hasExpired(date, QDate::currentDate()), "expired");
    }
};

QTEST_GUILESS_MAIN(TestNumbering)
#include "tst_numbering.moc"
