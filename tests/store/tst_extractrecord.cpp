#include "store/extractrecord.h"
#include "support/testfolder.h"

#include <QTest>

using namespace zolb;
using store::ExtractRecord;

namespace {

ExtractRecord sample()
{
    ExtractRecord r;
    r.nzolb = QStringLiteral("208003414202400120007");
    r.fecha_elab = QDate(2024, 5, 6);
    r.nit_ct = QStringLiteral("900123");
    r.contratante = QStringLiteral("COLEGIO O'HIGGINS");
    r.convenio = 2;
    r.convenio_con = QStringLiteral("SOCIO");
    r.objeto_ct = QStringLiteral("TRANSPORTE DE PERSONAL EN UN VIAJE ESPECIAL ESCOLAR");
    r.destino_ct = QString(QStringLiteral("BOGOTÁ - TUNJA ")).repeated(21).left(320);
    r.fecha_inicial = QDate(2024, 3, 5);
    r.fecha_final = QDate(2024, 4, 4);
    r.placa = QStringLiteral("ABC 123");
    r.modelo = QStringLiteral("2020");
    r.marca = QStringLiteral("CHEVROLET");
    r.clase = QStringLiteral("BUS");
    r.num_int = QStringLiteral("12");
    r.num_top = QStringLiteral("TOP-9");
    r.nom_resp = QStringLiteral("ANA PEÑA");
    r.conductores[0] = { QStringLiteral("111"), QStringLiteral("LUIS"), QStringLiteral("L1"), QStringLiteral("01/01/2030") };
    r.conductores[1] = { QStringLiteral("222"), QStringLiteral("EVA"), QStringLiteral("L2"), QStringLiteral("02/02/2030") };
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
        const ExtractRecord written = sample();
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
