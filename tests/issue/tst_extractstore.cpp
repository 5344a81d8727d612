/*
 * Checks the extract-saving layer on its own. It covers which form box is reported missing first
 * and how a form becomes a stored record. It also checks that ExtractStore writes a new extract
 * together with its counter, refuses a stale counter or a taken number, keeps the counter on a
 * modification, and undoes everything when the commit gate refuses. The same executable also runs
 * as a child: given --hammer and a folder, it saves extracts in a loop until it is killed. The
 * parent then reopens the database and requires the row count and the counter to still agree.
 */
#include "issue/extractstore.h"
#include "issue/issueform.h"
#include "store/values.h"
#include "support/testfolder.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace zolb;
using issue::ExtractStore;
using issue::IssueForm;

namespace {

// A complete extract number for tests that only need a valid number. One test copies a record and
// changes its last four digits to get a second, different number.
const QString kNumber = QStringLiteral("208003414202400120001");

IssueForm completeForm()
{
    // Every box that firstMissingBox inspects is filled, and there is one driver with a real
    // licence date. Tests start from this form and empty one field at a time, so a newly required
    // field has to be filled here as well.
    IssueForm f;
    f.consecutivo = QStringLiteral("0001");
    f.objeto = QStringLiteral("TRANSPORTE DE PERSONAL EN UN VIAJE ESPECIAL");
    f.tipoServicio = QStringLiteral("ESCOLAR");
    f.values.destino_ct = QStringLiteral("BOGOTA - TUNJA");
    f.values.fecha_inicial = QDate(2024, 3, 5);
    f.values.fecha_final = QDate(2024, 4, 4);
    f.values.nit_ct = QStringLiteral("900");
    f.values.contratante = QStringLiteral("COLEGIO");
    f.contrato = QStringLiteral("0012");
    f.values.placa = QStringLiteral("ABC 123");
    f.values.modelo = QStringLiteral("2020");
    f.values.marca = QStringLiteral("BUS");
    f.values.num_int = QStringLiteral("12");
    f.values.num_top = QStringLiteral("T1");
    f.values.clase = QStringLiteral("BUSETA");
    f.conductores = { { QStringLiteral("111"), QStringLiteral("LUIS"), QStringLiteral("L1"), QStringLiteral("01/01/2030") } };
    return f;
}

// Child mode: stores new extracts one after another until it is killed.
int hammer(const QString &ruta)
{
    // The child opens its own connection, named "hammer", in the folder the parent passed. The
    // parent later opens the same files under another connection name.
    store::openProgramDatabase(ruta, QStringLiteral("hammer"));
    ExtractStore saver(store::Database(QStringLiteral("hammer")));
    IssueForm form = completeForm();
    for (int n = 1;; ++n) {
        // The consecutive is n modulo 10000, the same modulus the parent applies to the row count.
        // With one row per pass, the counter and the row count stay in step.
        const QString consecutivo = store::fourDigitText(n % 10000);
        // Each pass reads the counter afresh and passes it as the expected old value, so storeNew
        // can write the row and move the counter in one step. The number "N" plus n is unique on
        // every pass. The outcome is ignored because the loop ends only when the process is
        // killed.
        saver.storeNew(issue::extractRecord(form, QStringLiteral("N%1").arg(n), QDate::currentDate()), *saver.readCounter(), consecutivo);
    }
}

} // namespace

class TestExtractStore : public QObject
{
    Q_OBJECT

private slots:
    void requiredData_data()
    {
        // Each row names the field or fields to empty and the box that firstMissingBox must then
        // report. An empty "missing" means the form is complete.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("missing");
        QTest::newRow("complete") << "" << "";
        const char *const fields[][2] = { { "consecutivo", "Text1(0)" }, { "objeto", "Text1(1)" }, { "destino", "Text1(2)" },
                                          { "nit", "Text2(0)" },         { "razon", "Text2(1)" },  { "contrato", "Text2(2)" },
                                          { "placa", "Text3(0)" },       { "modelo", "Text3(1)" }, { "marca", "Text3(2)" },
                                          { "numInt", "Text3(3)" },      { "numTop", "Text3(4)" }, { "clase", "Text3(5)" },
                                          { "no driver", "Text4(0)" },   { "a driver without licence date", "grid1" } };
        for (const auto &f : fields)
            QTest::newRow(f[0]) << f[0] << f[1];
        // Two fields are emptied at once, and only the one checked earlier, the object box, is
        // reported. So the check order, not the field order, decides the answer.
        QTest::newRow("the first of several") << "objeto and placa" << "Text1(1)";
    }
    void requiredData()
    {
        QFETCH(QString, field);
        QFETCH(QString, missing);
        IssueForm f = completeForm();
        // Maps row names to the form's string members so a row can empty any of them by name. Row
        // names absent from the map, the two driver cases, are handled separately below.
        QMap<QString, QString *> boxes { { "consecutivo", &f.consecutivo }, { "objeto", &f.objeto }, { "destino", &f.values.destino_ct },
                                         { "nit", &f.values.nit_ct }, { "razon", &f.values.contratante }, { "contrato", &f.contrato },
                                         { "placa", &f.values.placa }, { "modelo", &f.values.modelo }, { "marca", &f.values.marca },
                                         { "numInt", &f.values.num_int }, { "numTop", &f.values.num_top }, { "clase", &f.values.clase } };
        // Splitting on " and " lets one row empty several fields. A single name gives a
        // one-element list.
        for (const QString &name : field.split(QStringLiteral(" and "))) {
            if (boxes.contains(name))
                boxes[name]->clear();
        }
        if (field == QLatin1String("no driver"))
            f.conductores.clear();
        // The first driver is still complete. A second driver whose licence date is only the empty
        // mask must still make the driver grid the missing box.
        if (field == QLatin1String("a driver without licence date"))
            f.conductores.append({ QStringLiteral("222"), QStringLiteral("EVA"), QStringLiteral("L2"), QStringLiteral("__/__/____") });
        QCOMPARE(issue::firstMissingBox(f), missing);
        // hasRequiredData must be true exactly when firstMissingBox reports nothing.
        QCOMPARE(issue::hasRequiredData(f), missing.isEmpty());
    }

    void recordCarriesTheForm()
    {
        IssueForm f = completeForm();
        // convenio is set twice with a record made each time. This shows extractRecord reads it
        // from the form on every call.
        f.values.convenio = 2;
        f.conductores.append({ QStringLiteral("222"), QStringLiteral("EVA"), QStringLiteral("L2"), QStringLiteral("02/02/2030") });
        const store::ExtractRecord r = issue::extractRecord(f, kNumber, QDate(2024, 6, 1));
        // objeto_ct is the 43-character object text, a blank, then the service kind. So the kind
        // begins at zero-based index 44.
        QCOMPARE(r.objeto_ct.indexOf(QStringLiteral("ESCOLAR")), 44); // the 45th character
        QCOMPARE(r.convenio, 2);
        QCOMPARE(r.conductores[1].nombre, QStringLiteral("EVA"));
        // Two drivers fill slots 0 and 1. Slot 2 must be empty rather than a copy of an earlier
        // driver.
        QVERIFY(r.conductores[2].isEmpty());
        f.values.convenio = 3;
        // The record is built here with an invalid QDate as the issue date. Only the convenio is
        // checked on it.
        QCOMPARE(issue::extractRecord(f, kNumber, QDate()).convenio, 3);
    }

    void newExtractStoresRowAndCounterTogether()
    {
        // Each TestFolder is a fresh program folder with its own database, which is why the
        // counter reads 0000 before the first save.
        test::TestFolder folder;
        ExtractStore saver(folder.session.database);
        QCOMPARE(*saver.readCounter(), QStringLiteral("0000"));
        const store::ExtractRecord record = issue::extractRecord(completeForm(), kNumber, QDate::currentDate());
        // storeNew takes the counter value the caller last read and the value to write. When the
        // stored counter equals the first, the row goes in and the counter becomes the second.
        QCOMPARE(saver.storeNew(record, QStringLiteral("0000"), QStringLiteral("0001")), ExtractStore::Outcome::Saved);
        QCOMPARE(*saver.readCounter(), QStringLiteral("0001"));
        QVERIFY(saver.isNumberTaken(record.nzolb));

        // A second program saved meanwhile: nothing is written, the caller takes the next number. A record
        // of another number shows that the moved counter refuses it, not the number alone.
        store::ExtractRecord other = record;
        other.nzolb = QStringLiteral("208003414202400129999");
        QCOMPARE(saver.storeNew(other, QStringLiteral("0000"), QStringLiteral("0001")), ExtractStore::Outcome::NumberTaken);
        QCOMPARE(saver.storeNew(record, QStringLiteral("0000"), QStringLiteral("0001")), ExtractStore::Outcome::NumberTaken);
        // Even with the counter's current value as the expected one, a number already stored is
        // refused. Both a stale counter and a taken number therefore give NumberTaken.
        QCOMPARE(saver.storeNew(record, QStringLiteral("0001"), QStringLiteral("0002")), ExtractStore::Outcome::NumberTaken);
        // None of the three refusals wrote a row or moved the counter.
        QCOMPARE(folder.scalar(QStringLiteral("SELECT count(*) FROM zolb")).toInt(), 1);
        QCOMPARE(*saver.readCounter(), QStringLiteral("0001"));
    }

    void modificationKeepsTheCounter()
    {
        test::TestFolder folder;
        ExtractStore saver(folder.session.database);
        IssueForm form = completeForm();
        // storeModification rewrites the row of the given number in place. The row count stays 1,
        // the plate and fecha_elab take the new record's values, and the counter keeps 0001.
        QCOMPARE(saver.storeNew(issue::extractRecord(form, kNumber, QDate(2024, 1, 1)), QStringLiteral("0000"), QStringLiteral("0001")),
                 ExtractStore::Outcome::Saved);
        form.values.placa = QStringLiteral("XYZ 999");
        QCOMPARE(saver.storeModification(kNumber, issue::extractRecord(form, kNumber, QDate::currentDate())),
                 ExtractStore::Outcome::Saved);
        QCOMPARE(folder.scalar(QStringLiteral("SELECT count(*) FROM zolb")).toInt(), 1);
        QCOMPARE(folder.scalar(QStringLiteral("SELECT placa FROM zolb")).toString(), QStringLiteral("XYZ 999"));
        QCOMPARE(folder.scalar(QStringLiteral("SELECT fecha_elab FROM zolb")).toString(), store::toIsoDate(QDate::currentDate()));
        QCOMPARE(*saver.readCounter(), QStringLiteral("0001"));
        // A number with no stored row fails and leaves a message that starts as the operator reads
        // it.
        QCOMPARE(saver.storeModification(QStringLiteral("MISSING"), issue::extractRecord(form, kNumber, QDate())),
                 ExtractStore::Outcome::Failed);
        QVERIFY(saver.message().startsWith(QStringLiteral("No se guardó el extracto")));
    }

    // The save waits for its document just before the commit: a document found wanting takes back the
    // row, the counter, the mark and the act, and the gate's sentence is the message.
    void documentRefusedAtTheCommitStoresNothing()
    {
        test::TestFolder folder;
        ExtractStore saver(folder.session.database);
        IssueForm form = completeForm();
        const store::ExtractRecord record = issue::extractRecord(form, kNumber, QDate::currentDate());
        int asked = 0;
        // The gate counts its calls and returns a non-empty sentence. A non-empty sentence refuses
        // the commit and becomes the store's message.
        const ExtractStore::CommitGate refuse = [&asked] {
            ++asked;
            return QStringLiteral("El documento salió defectuoso.");
        };
        QCOMPARE(saver.storeNew(record, QStringLiteral("0000"), QStringLiteral("0001"), QStringLiteral("ab"), refuse),
                 ExtractStore::Outcome::Failed);
        QCOMPARE(saver.message(), QStringLiteral("El documento salió defectuoso."));
        QCOMPARE(asked, 1);
        // Checks rows, counter and acts against the expected counts, and requires the
        // pending-document table to be empty after either outcome.
        auto nothingMoved = [&](int rows, const QString &counter, int acts) {
            QCOMPARE(folder.scalar(QStringLiteral("SELECT count(*) FROM zolb")).toInt(), rows);
            QCOMPARE(*saver.readCounter(), counter);
            QCOMPARE(folder.scalar(QStringLiteral("SELECT count(*) FROM registro_actos")).toInt(), acts);
            QCOMPARE(folder.scalar(QStringLiteral("SELECT count(*) FROM documento_pendiente")).toInt(), 0);
        };
        // After the refused new save, the table, counter and act log are exactly as before.
        nothingMoved(0, QStringLiteral("0000"), 0);

        // Let through, the same extract is stored; a modification refused keeps the stored row as it was.
        QCOMPARE(saver.storeNew(record, QStringLiteral("0000"), QStringLiteral("0001"), QStringLiteral("ab"),
                                [] { return QString(); }),
                 ExtractStore::Outcome::Saved);
        // A gate that returns an empty QString lets the save through. documentPlaced then reports
        // true for the stored number.
        QVERIFY(saver.documentPlaced(record.nzolb));
        form.values.placa = QStringLiteral("XYZ 999");
        QCOMPARE(saver.storeModification(kNumber, issue::extractRecord(form, kNumber, QDate::currentDate()), QStringLiteral("cd"),
                                         refuse),
                 ExtractStore::Outcome::Failed);
        // The gate is consulted once per save, on a modification as well.
        QCOMPARE(asked, 2);
        QCOMPARE(folder.scalar(QStringLiteral("SELECT placa FROM zolb")).toString(), QStringLiteral("ABC 123"));
        // The refused modification keeps the one row, the counter and the single act of the
        // earlier save.
        nothingMoved(1, QStringLiteral("0001"), 1);
    }

    void killedMidSaveLeavesWholeExtractsOnly_data()
    {
        QTest::addColumn<int>("killAfterMs");
        // Several kill delays spread the kill over different moments of the child's loop. They are
        // wall-clock waits and pick no particular step.
        for (int ms : { 700, 1100, 1500, 1900 })
            QTest::newRow(qPrintable(QStringLiteral("%1 ms").arg(ms))) << ms;
    }
    void killedMidSaveLeavesWholeExtractsOnly()
    {
        QFETCH(int, killAfterMs);
        QTemporaryDir dir;
        QProcess child;
        // Starts this same binary in child mode, chosen in main, with a temporary folder as the
        // database location.
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--hammer"), dir.path() });
        QVERIFY(child.waitForStarted());
        QTest::qWait(killAfterMs);
        // kill stops the child at once, so a save in progress is cut off without finishing.
        child.kill();
        child.waitForFinished();

        // Opening the folder after the kill must give a usable database whatever the child was
        // doing.
        QVERIFY(store::openProgramDatabase(dir.path(), QStringLiteral("after")).usable());
        ExtractStore saver(store::Database(QStringLiteral("after")));
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("after")));
        QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM zolb")) && query.next());
        const int rows = query.value(0).toInt();
        // A delay too short for even one save fails here rather than passing on an empty table.
        QVERIFY2(rows > 0, "the child stored nothing before it was killed");
        // Rows were stored with consecutives 1, 2, 3 and so on, each together with its counter. So
        // the counter must equal rows modulo 10000; for example, 37 rows need counter 0037.
        QCOMPARE(saver.readCounter()->toInt(), rows % 10000);
        store::closeDatabase(QStringLiteral("after"));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // Child mode needs exactly two arguments, --hammer and a folder. Any other command line runs
    // the test slots.
    if (argc == 3 && qstrcmp(argv[1], "--hammer") == 0)
        return hammer(QString::fromLocal8Bit(argv[2]));
    TestExtractStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_extractstore.moc"
