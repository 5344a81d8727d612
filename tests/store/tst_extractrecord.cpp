#include "store/extractrecord.h"
#include "support/sampleextract.h"
#include "support/testfolder.h"

#include <QTest>

using namespace zolb;
using store::ExtractRecord;

namespace {

ExtractRecord sample()
{
    ExtractRecord r = test::sampleExtract();
    r.destino_ct = QString(QStringLiteral("BOGOTÁ - TUNJA ")).repeated(21).left(320); // the longest route
    return r;
}

} // namespace

class TestExtractRecord : public QObject
{
    Q_OBJECT

private slots:
    void storedRowReadsBackWhole()
    {
        test::TestFolder folder;
        ExtractRecord written = sample();
        written.conductores[2] = {}; // a group without a driver
        written.ced_resp.clear();
        QSqlError error;
        QVERIFY(store::insertExtract(folder.session.database, written, &error));
        const auto read = store::readExtract(folder.session.database, written.nzolb);
        QVERIFY(read);
        QCOMPARE(*read, written);
        // Dates are ISO text; a group without a driver stays null; nulls read as empty text.
        QCOMPARE(folder.scalar(QStringLiteral("SELECT fecha_inicial FROM zolb")).toString(), QStringLiteral("2024-03-05"));
        QVERIFY(folder.scalar(QStringLiteral("SELECT conductor3 FROM zolb")).isNull());
        QVERIFY(folder.scalar(QStringLiteral("SELECT ced_resp FROM zolb")).toString().isEmpty());
        QVERIFY(!store::readExtract(folder.session.database, QStringLiteral("nope")));
    }

    void rewriteClearsRemovedDriversAndKeepsOneRow()
    {
        test::TestFolder folder;
        ExtractRecord record = sample();
        QVERIFY(store::insertExtract(folder.session.database, record, nullptr));
        record.conductores[1] = {};
        record.placa = QStringLiteral("XYZ 999");
        QSqlError error;
        QVERIFY(store::rewriteExtract(folder.session.database, record.nzolb, record, &error));
        QCOMPARE(folder.scalar(QStringLiteral("SELECT count(*) FROM zolb")).toInt(), 1);
        QCOMPARE(*store::readExtract(folder.session.database, record.nzolb), record);
        QVERIFY(folder.scalar(QStringLiteral("SELECT nombre_con2 FROM zolb")).isNull());
        QVERIFY(!store::rewriteExtract(folder.session.database, QStringLiteral("OTHER"), record, &error));
        QVERIFY(error.isValid());
    }

    void extractNumbersAreUnique()
    {
        test::TestFolder folder;
        QVERIFY(store::insertExtract(folder.session.database, sample(), nullptr));
        QSqlError error;
        QVERIFY(!store::insertExtract(folder.session.database, sample(), &error));
        QVERIFY(error.isValid());
        QCOMPARE(folder.scalar(QStringLiteral("SELECT count(*) FROM zolb")).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestExtractRecord)
#include "tst_extractrecord.moc"
