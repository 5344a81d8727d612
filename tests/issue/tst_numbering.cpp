/*
 * Tests the issue numbering helpers against a scratch test folder and against plain values.
 * readNextConsecutive reads the cextracto counter and gives the next consecutive, or nothing.
 * readCompanyIds and companyIds take the office code, resolution and short year from empresa.
 * fourDigitResolution and extractNumberProblem shape and check the resolution, and
 * composeExtractNumber joins the six parts of an extract number. hasExpired judges a
 * day/month/year date against a given day. Each _data slot fills a table whose rows the slot of
 * the same name runs one by one.
 */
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
    // The rows expect the stored counter plus one, padded with zeros to four digits. "9999" wraps
    // to "0001", while "12344", already past four digits, counts on to "12345". Blanks around the
    // stored text are ignored.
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
        // The UPDATE has no WHERE, so it sets every counter row the fresh folder holds to the
        // row's stored text.
        QVERIFY(folder.exec(QStringLiteral("UPDATE cextracto SET consecutivo = ?"), { stored }));
        store::DataSource counter(folder.session.database);
        counter.setRecordSource(store::RecordSource::wholeTable(QStringLiteral("cextracto")));
        // value_or("none") turns a refused counter into a text that matches no row, so a nothing
        // fails the comparison and shows in the output.
        QTEST(readNextConsecutive(counter).value_or(QStringLiteral("none")), "consecutive");
    }

    void counterThatIsNoNumberGivesNothing()
    {
        test::TestFolder folder;
        store::DataSource counter(folder.session.database);
        counter.setRecordSource(store::RecordSource::wholeTable(QStringLiteral("cextracto")));
        // The same counter row is overwritten with each bad text in turn. An empty text, letters,
        // a sign and a trailing letter must each give nothing, and QVERIFY2 reports which one
        // failed.
        for (const char *bad : { "", "ABC", "-3", "12X" }) {
            QVERIFY(folder.exec(QStringLiteral("UPDATE cextracto SET consecutivo = ?"), { QString::fromLatin1(bad) }));
            QVERIFY2(!readNextConsecutive(counter), bad);
        }
        // No counter row at all: counting starts again.
        QVERIFY(folder.exec(QStringLiteral("DELETE FROM cextracto")));
        // A missing row is not a failure: it restarts the count at "0001", unlike a row whose text
        // is no number.
        QCOMPARE(readNextConsecutive(counter), QStringLiteral("0001"));
    }

    void numberIsTheSixPartsJoined()
    {
        test::TestFolder folder;
        // The office code goes in as the integer 208 and the resolution with blanks around it, so
        // reading must trim and pad them.
        QVERIFY(folder.exec(QStringLiteral("INSERT INTO empresa (nit, razon, direccion_t, resolucion_t, Year) VALUES (?,?,?,?,?)"),
                            { "900", "EMPRESA", 208, " 34 ", "2014" })); // as an old company screen stored it
        store::DataSource empresa(folder.session.database);
        const std::optional<CompanyIds> ids = readCompanyIds(empresa);
        QVERIFY(ids);
        const QString number = composeExtractNumber({ ids->officeCode, ids->resolution, ids->shortYear,
                                                      QStringLiteral("2024"), QStringLiteral("0012"), QStringLiteral("0007") });
        // Worked: "208" + "0034" + "14" + "2024" + "0012" + "0007" gives 3+4+2+4+4+4 = 21
        // characters. This also shows that readCompanyIds padded " 34 " to "0034" and cut "2014"
        // to "14".
        QCOMPARE(number, QStringLiteral("208003414202400120007"));
        QCOMPARE(number.size(), 21);
    }

    // The company screen shows the resolution as four digits; the number takes what it shows. A
    // value that is no number of up to four digits stays as stored, for the check to refuse it.
    void resolutionEntersTheNumberAsTheScreenShowsIt_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("refused");
        QTest::newRow("as typed") << "34" << "0034" << false;
        QTest::newRow("one digit") << "7" << "0007" << false;
        QTest::newRow("zero") << "0" << "0000" << false;
        QTest::newRow("three digits") << "123" << "0123" << false;
        QTest::newRow("four digits") << "1234" << "1234" << false;
        QTest::newRow("padded already") << "0034" << "0034" << false;
        QTest::newRow("blanks") << " 34 " << "0034" << false;
        QTest::newRow("five digits") << "12345" << "12345" << true;
        QTest::newRow("five with zeros") << "00034" << "00034" << true;
        QTest::newRow("a letter") << "12A" << "12A" << true;
        QTest::newRow("no digits") << "A1" << "A1" << true;
        QTest::newRow("a sign") << "-34" << "-34" << true;
        QTest::newRow("a blank inside") << "3 4" << "3 4" << true;
        QTest::newRow("other digits") << QStringLiteral("٣٤") << QStringLiteral("٣٤") << true;
        QTest::newRow("empty") << "" << "" << true;
    }
    void resolutionEntersTheNumberAsTheScreenShowsIt()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(bool, refused);
        // fourDigitResolution and companyIds must agree, so the number and the screen show the
        // same resolution.
        QCOMPARE(fourDigitResolution(stored), shown);
        QCOMPARE(companyIds(QVariant(208), stored, QStringLiteral("2014")).resolution, shown);
        const QString problem = extractNumberProblem({ QStringLiteral("208"), shown, QStringLiteral("14"),
                                                       QStringLiteral("2024"), QStringLiteral("0012"), QStringLiteral("0007") });
        // The check is fed the shown value, so only rows that stay unpadded are refused, and each
        // refusal must start with the company-resolution message.
        QCOMPARE(!problem.isEmpty(), refused);
        if (refused)
            QVERIFY2(problem.startsWith(QStringLiteral("La RESOLUCION HABILITACION de la empresa debe tener 4 dígitos")),
                     qPrintable(problem));
    }

    // Values shorter or longer than the usual widths pass through unpadded. "1998" gives "98", but
    // a two-character year "14" gives an empty short year. The office code " 208 " is trimmed.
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
        // An empty empresa table gives nothing rather than blank ids.
        QVERIFY(!readCompanyIds(empresa));
    }

    // Dates are written with store::toDmy, so the valid rows are in the form hasExpired reads.
    // Today already counts as expired. An empty text, the blank input mask, an impossible 31/02
    // and an ISO-form date all count as expired too.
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

// Runs the tests without a GUI application, since no widget is made here.
QTEST_GUILESS_MAIN(TestNumbering)
#include "tst_numbering.moc"
