#include "query/extractsearch.h"
#include "store/extractrecord.h"
#include "support/testfolder.h"

#include <QTest>

using namespace zolb;
using query::ExtractHit;
using query::ExtractSearch;

namespace {

void storeExtract(test::TestFolder &folder, const QString &number, const QString &plate, const QDate &made,
           const QStringList &drivers = {}, const QString &company = QStringLiteral("COLEGIO"))
{
    store::ExtractRecord r;
    r.nzolb = number;
    r.placa = plate;
    r.fecha_elab = made;
    r.fecha_inicial = QDate(2024, 3, 5);
    r.contratante = company;
    for (int k = 0; k < drivers.size(); ++k)
        r.conductores[k] = { drivers[k].isEmpty() ? QString() : QStringLiteral("ID%1").arg(k), drivers[k], {}, {} };
    QVERIFY(store::insertExtract(folder.session.database, r, nullptr));
}

QStringList numbers(const std::optional<QList<ExtractHit>> &hits)
{
    QStringList all;
    for (const ExtractHit &h : *hits)
        all << h.nzolb;
    return all;
}

} // namespace

class TestExtractSearch : public QObject
{
    Q_OBJECT

private slots:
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
        QCOMPARE((c > 0) - (c < 0), sign);
    }

    void searchesFindWhatTheyShould()
    {
        test::TestFolder folder;
        const QDate today = QDate::currentDate();
        storeExtract(folder, QStringLiteral("208003414202400120009"), QStringLiteral("ABC 123"), today, { "LUIS", "EVA" }, "O'HARA S.A.");
        storeExtract(folder, QStringLiteral("208003414202400120011"), QStringLiteral("ABC 123"), today.addDays(-1), { "", "LUIS" });
        storeExtract(folder, QStringLiteral("208003414202400120010"), QStringLiteral("ABC 123"), today, { "ANA", "EVA", "LUIS" });
        storeExtract(folder, QStringLiteral("208003414202400120012"), QStringLiteral("XYZ 999"), today);
        const ExtractSearch search(folder.session.database);

        QCOMPARE(numbers(search.byPlate(QStringLiteral("abc 123"))),
                 (QStringList { "208003414202400120011", "208003414202400120010", "208003414202400120009" }));
        QCOMPARE(numbers(search.byNumber(QStringLiteral("208003414202400120010"))), QStringList { "208003414202400120010" });
        QCOMPARE(numbers(search.byElaborationDate(today)),
                 (QStringList { "208003414202400120012", "208003414202400120010", "208003414202400120009" }));
        // A third driver is not looked at; natural order is kept.
        QCOMPARE(numbers(search.byDriver(QStringLiteral("LUIS"))), (QStringList { "208003414202400120009", "208003414202400120011" }));
        QCOMPARE(numbers(search.byContratante(QStringLiteral("O'HARA S.A."))), QStringList { "208003414202400120009" });
        QVERIFY(search.byNumber(QStringLiteral("NONE"))->isEmpty());

        const auto hit = search.byNumber(QStringLiteral("208003414202400120009"))->first();
        QCOMPARE(hit, (ExtractHit { "208003414202400120009", "O'HARA S.A.", "05/03/2024", "ABC 123", "LUIS", "EVA" }));
        QCOMPARE(folder.prompter.count(), 0);

        QVERIFY(search.resetElaborationDates(today));
        QCOMPARE(search.byElaborationDate(today.addDays(-5))->size(), 4);
        QVERIFY(search.byElaborationDate(today)->isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestExtractSearch)
#include "tst_extractsearch.moc"
