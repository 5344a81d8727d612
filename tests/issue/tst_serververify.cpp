// zolb --verificar on two computers of one server: the archive is the database's, and each computer's
// pdf/ only holds copies of it.
#include "base/installationsettings.h"
#include "document/documentarchive.h"
#include "store/actlog.h"
#include "store/documenttable.h"
#include "store/serverdatabase.h"
#include "support/issuingcomputer.h"
#include "support/testfolder.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

using namespace zolb;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One byte of the binary comment under the header changed, as a hand edit would: the page still reads
// as before, so only the hash can tell.
QByteArray withOneByteChanged(QByteArray bytes)
{
    const qsizetype comment = bytes.indexOf("\n%") + 2;
    if (comment > 2 && comment < bytes.size())
        bytes[comment] = char(bytes.at(comment) ^ 0x01);
    return bytes;
}

struct Run {
    int exitCode = -1;
    QString output;
};

// The program's own archive check in a program folder, as an operator runs it.
Run verify(const test::TestFolder &computer, bool repair)
{
    QProcess zolb;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZOLB_RUTA"), computer.path());
    zolb.setProcessEnvironment(environment);
    QStringList arguments { QStringLiteral("--verificar") };
    if (repair)
        arguments << QStringLiteral("--reparar");
    zolb.start(QStringLiteral(ZOLB_EXECUTABLE), arguments);
    if (!zolb.waitForFinished(120000))
        return {};
    return { zolb.exitStatus() == QProcess::NormalExit ? zolb.exitCode() : -1,
             QString::fromUtf8(zolb.readAllStandardOutput()) };
}

} // namespace

class TestServerVerify : public QObject
{
    Q_OBJECT

    // Two computers, each with its own program folder, on one database of the test run's server.
    std::unique_ptr<test::TestFolder> m_a;
    std::unique_ptr<test::TestFolder> m_b;
    QStringList m_byA;
    QStringList m_byB;

    QSqlDatabase db() { return m_a->session.database.connection(); }
    QByteArray stored(const QString &nzolb) { return store::readStoredDocument(db(), nzolb).bytes; }
    QString copy(const test::TestFolder &computer, const QString &nzolb)
    {
        return document::DocumentArchive(m_a->session.database, computer.path()).localPath(nzolb);
    }
    int acts() { return m_a->scalar(QStringLiteral("SELECT count(*) FROM registro_actos")).toInt(); }
    test::TestFolder &computer(const QString &name) { return name == QLatin1String("A") ? *m_a : *m_b; }

private slots:
    // Both computers issue extracts at the same time, each in a process of its own.
    void initTestCase()
    {
        if (!test::TestFolder::onServer())
            QSKIP("the file keeps its documents in pdf/ beside it");
        qunsetenv("ZOLB_CLAVE_CERTIFICADO");
        m_a = std::make_unique<test::TestFolder>(test::TestFolder::WithPictures);
        m_b = std::make_unique<test::TestFolder>(test::TestFolder::WithPictures);
        QVERIFY(m_a->exec(QStringLiteral("INSERT INTO empresa (nit, razon, direccion_t, resolucion_t, Year) VALUES "
                                         "('900123', 'TRANSPORTES ANDINOS', 208, '0034', '2014')")));
        base::StoreSettings settings;
        QString problem;
        QVERIFY2(base::readStoreSettings(m_a->path(), &settings, &problem), qPrintable(problem));
        QVERIFY(base::writeStoreSettings(m_b->path(), settings));

        QList<std::pair<QProcess *, QStringList *>> computers { { new QProcess(this), &m_byA }, { new QProcess(this), &m_byB } };
        for (int i = 0; i < 2; ++i) {
            computers[i].first->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            computers[i].first->start(QCoreApplication::applicationFilePath(),
                                      { QStringLiteral("--expedir"), (i == 0 ? m_a : m_b)->path(), QStringLiteral("3") });
        }
        for (auto [child, numbers] : computers) {
            QVERIFY(child->waitForFinished(240000));
            QCOMPARE(child->exitCode(), 0);
            *numbers = QString::fromLatin1(child->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(numbers->size(), 3);
        }
        QCOMPARE(m_a->scalar(QStringLiteral("SELECT count(*) FROM documento")).toInt(), 6);
    }

    // Each folder's pdf/ lacks the other's documents, which is no fault of the archive: a computer only
    // holds copies of what it opened.
    void eachFolderPassesHoldingOnlyItsOwnCopies_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("A") << QStringLiteral("A");
        QTest::newRow("B") << QStringLiteral("B");
    }
    void eachFolderPassesHoldingOnlyItsOwnCopies()
    {
        QFETCH(QString, name);
        const QStringList &others = name == QLatin1String("A") ? m_byB : m_byA;
        for (const QString &nzolb : others)
            QVERIFY(!QFile::exists(copy(computer(name), nzolb)));
        const Run run = verify(computer(name), false);
        QVERIFY2(run.output.contains(QStringLiteral("6 extractos revisados, 0 con documento defectuoso o ausente.")),
                 qPrintable(run.output));
        QVERIFY2(run.output.contains(QStringLiteral("3 extractos sin copia en pdf/ de este equipo")), qPrintable(run.output));
        QCOMPARE(run.exitCode, 0);
    }

    // Where a changed or lost document lies decides what the check calls it and what the repair does: a
    // copy is written again from the database and recorded nowhere; the database's own bytes are made
    // again from the extract's row, with their act, by whichever computer repairs.
    void aFaultIsToldByWhereItLies_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("extract");    // of those A issued
        QTest::addColumn<QString>("repairer"); // the computer that runs the check
        QTest::addColumn<QString>("finding"); // "" when no line names it
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("actsAdded"); // by the repair
        QTest::newRow("copy deleted") << "deleted copy" << 0 << "A" << "" << 0 << 0;
        QTest::newRow("copy changed") << "changed copy" << 1 << "A"
                                      << "la copia en pdf/ de este equipo no es el documento guardado en la base de "
                                         "datos; se escribirá de nuevo desde él"
                                      << 0 << 0;
        QTest::newRow("database's bytes changed")
            << "changed in the database" << 2 << "B"
            << "el PDF fue alterado fuera del programa: no es el documento de su último acto registrado" << 1 << 1;
    }
    void aFaultIsToldByWhereItLies()
    {
        QFETCH(QString, fault);
        QFETCH(int, extract);
        QFETCH(QString, repairer);
        QFETCH(QString, finding);
        QFETCH(int, exitCode);
        QFETCH(int, actsAdded);
        const QString nzolb = m_byA.at(extract);
        const QString inA = copy(*m_a, nzolb);
        const QByteArray original = stored(nzolb);
        QCOMPARE(fileBytes(inA), original);
        if (fault == QLatin1String("deleted copy")) {
            QVERIFY(QFile::remove(inA));
        } else if (fault == QLatin1String("changed copy")) {
            QFile file(inA);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(withOneByteChanged(original)) == original.size());
        } else {
            QVERIFY(m_a->exec(QStringLiteral("UPDATE documento SET datos = ? WHERE nzolb = ?"),
                              { withOneByteChanged(original), nzolb }));
        }
        const int before = acts();

        const Run checked = verify(computer(repairer), false);
        QCOMPARE(checked.exitCode, exitCode);
        if (!finding.isEmpty())
            QVERIFY2(checked.output.contains(QStringLiteral("%1: %2\n").arg(nzolb, finding)), qPrintable(checked.output));
        else
            QVERIFY2(!checked.output.contains(nzolb), qPrintable(checked.output));
        QVERIFY2(!checked.output.contains(QStringLiteral("alterado")) || exitCode == 1, qPrintable(checked.output));

        const Run repaired = verify(computer(repairer), true);
        QVERIFY2(repaired.exitCode == 0, qPrintable(repaired.output));
        QCOMPARE(acts(), before + actsAdded);
        // The database holds the document its last act made, and the repairing computer a copy of it.
        const QByteArray now = stored(nzolb);
        QCOMPARE(store::sha256Of(now), store::lastDocumentHash(db(), nzolb));
        QCOMPARE(fileBytes(copy(computer(repairer), nzolb)), now);
        if (actsAdded == 0)
            QCOMPARE(now, original);
        else
            QVERIFY(now != withOneByteChanged(original));
        // The other computer's copy of a document made again is the earlier version: told, and no fault.
        const Run afterA = verify(*m_a, false);
        QVERIFY2(afterA.exitCode == 0, qPrintable(afterA.output));
        QCOMPARE(afterA.output.contains(QStringLiteral("%1: la copia en pdf/").arg(nzolb)), actsAdded > 0);
        const Run afterB = verify(*m_b, false);
        QVERIFY2(afterB.exitCode == 0, qPrintable(afterB.output));
    }
};

int main(int argc, char *argv[])
{
    if (const std::optional<int> child = test::runAsIssuingComputer(argc, argv))
        return *child;
    QGuiApplication application(argc, argv);
    TestServerVerify test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serververify.moc"
