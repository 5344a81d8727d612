/*
 * Tests for the extract issuer. An Office fixture builds a program folder with an optional company
 * row, points publication at a temporary directory through zolb.ini, and wires a
 * PublicationService and an ExtractIssuer to scripted operator answers. Each test changes the
 * form, database or ini, calls issue, and checks what comes back and what is left behind: rows in
 * zolb, registro_actos and cextracto, the publication queue and files under pdf. Publication runs
 * asynchronously, so each test waits for the service to go idle before the fixture is destroyed.
 * The last test stores a modification directly and then calls remakeDocumentsAtStart, to check
 * which document reaches the site.
 */
#include "delivery/publicationservice.h"
#include "issue/documentremake.h"
#include "issue/extractissuer.h"
#include "issue/extractstore.h"
#include "store/actlog.h"
#include "store/extractrecord.h"
#include "store/pendingdocuments.h"
#include "store/publicationqueue.h"
#include "support/testfolder.h"
#include "support/sampleissue.h"

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using namespace zolb;
using issue::IssueResult;
using Outcome = issue::IssueResult::Outcome;

using test::completeForm;

namespace {

// The number the complete form settles on a fresh store: office 208, resolution 0034, 2014, 2024,
// contract 0012, consecutive 0001.
const QString kNumber = QStringLiteral("208003414202400120001");

// What the operator answers: the certificate's password, or nothing when declining.
struct ScriptedSteps : issue::IssueSteps {
    // Returned for every password request. It is left empty by default, which stands for the
    // operator declining, as in the "declined" row.
    std::optional<QString> password;
    int passwordsAsked = 0;
    // Counts codeMade callbacks. A saved issue is expected to make exactly one code, and a refused
    // one none.
    int codesMade = 0;
    // The answer given to every confirmation question; true lets the issue go on.
    bool goOn = true;
    // Keeps each question asked, so a test can check how many were asked and how the text begins
    // and ends.
    QStringList questions;
    std::optional<QString> certificatePassword(const QString &) override
    {
        ++passwordsAsked;
        return password;
    }
    void codeMade() override { ++codesMade; }
    bool confirm(const QString &question) override
    {
        questions.append(question);
        return goOn;
    }
};

// A program folder with its company, pictures and a publication destination, and the issuer on it.
struct Office {
    test::TestFolder folder { test::TestFolder::WithPictures };
    // Its path becomes publicacion/destino. The last test removes and recreates it to make the
    // site unreachable and then reachable again.
    QTemporaryDir site;
    ScriptedSteps steps;
    // Declared before issuer, like steps, so members are destroyed in reverse order and issuer
    // goes first.
    document::SignerCache signers;
    std::unique_ptr<delivery::PublicationService> publication;
    std::unique_ptr<issue::ExtractIssuer> issuer;

    // Only the "no company" row passes false, leaving the empresa table without a row.
    explicit Office(bool withCompany = true)
    {
        if (withCompany)
            addCompany(QStringLiteral("TRANSPORTES ANDINOS"));
        setIni(QStringLiteral("publicacion/destino"), QUrl::fromLocalFile(site.path()).toString());
        publication = std::make_unique<delivery::PublicationService>(folder.session.database, folder.path());
        makeIssuer();
    }
    void makeIssuer()
    {
        // Linking the issuer to the service is what lets a saved extract show up in the
        // publication queue checked by queued().
        issuer = std::make_unique<issue::ExtractIssuer>(folder.session.database, folder.path(), signers, steps);
        issuer->setPublication(publication.get());
    }
    void addCompany(const QString &razon)
    {
        // The name is bound to the placeholder so a test can change it later, as the long-company
        // row does with UPDATE.
        folder.exec(QStringLiteral("INSERT INTO empresa (nit, razon, direccion_t, resolucion_t, Year) VALUES "
                                   "('900123', ?, 208, '0034', '2014')"),
                    { razon });
    }
    void setIni(const QString &key, const QString &value)
    {
        // QSettings writes pending values when it is destroyed at the end of this scope, so the
        // file is up to date when the issuer next reads it.
        QSettings ini(folder.file(QStringLiteral("zolb.ini")), QSettings::IniFormat);
        ini.setValue(key, value);
    }
    // The table name is pasted into the SQL, so callers pass only fixed literal names.
    int count(const char *table) { return folder.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(); }
    // A fresh store reads "0000", and one stored extract moves it to "0001".
    QString counter() { return folder.scalar(QStringLiteral("SELECT consecutivo FROM cextracto")).toString(); }
    QString pdf(const QString &number) const { return folder.file(QStringLiteral("pdf/") + number + QStringLiteral(".pdf")); }
    QStringList queued()
    {
        QStringList numbers;
        // Collects the nzolb of every queued publication, so the queue can be compared as a list
        // of numbers.
        for (const store::QueuedPublication &q : store::queuedPublications(folder.session.database.connection()))
            numbers.append(q.nzolb);
        return numbers;
    }
    void waitIdle()
    {
        // The spy is created before isBusy is checked, so an idle signal emitted between the two
        // is still caught. If the service is not busy, nothing waits; otherwise the wait is capped
        // at 20 seconds.
        QSignalSpy idle(publication.get(), &delivery::PublicationService::idle);
        if (publication->isBusy())
            QVERIFY(idle.wait(20000));
    }
};

} // namespace

class TestExtractIssuer : public QObject
{
    Q_OBJECT

private slots:
    // Cleared once, before any test, so a certificate password set in the environment of the run
    // plays no part; the password then comes only from ScriptedSteps.
    void initTestCase() { qunsetenv("ZOLB_CLAVE_CERTIFICADO"); }

    // Each way an issue ends, as the screen is told it: what was stored, queued and left on disk.
    void outcomes_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("outcome");
        // The form field named in the result, or empty when none is named.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("message"); // how the message begins
        QTest::addColumn<bool>("stored");

        // The sentence the declined-password message is expected to end with.
        const QString nothing = QStringLiteral("No se guardó nada.");
        QTest::newRow("saved") << "" << int(Outcome::Saved) << "" << "" << true;
        QTest::newRow("route missing") << "route" << int(Outcome::Refused) << "Text1(2)"
                                       << "FALTAN DATOS NECESARIOS PARA IMPRESION DEL ZOLB" << false;
        QTest::newRow("contract missing") << "contract" << int(Outcome::Refused) << "Text2(2)"
                                          << "FALTAN DATOS NECESARIOS PARA IMPRESION DEL ZOLB" << false;
        QTest::newRow("no driver") << "drivers" << int(Outcome::Refused) << "Text4(0)"
                                   << "FALTAN DATOS NECESARIOS PARA IMPRESION DEL ZOLB" << false;
        QTest::newRow("no settings") << "no ini" << int(Outcome::Refused) << ""
                                     << "No se encontró el archivo de configuración" << false;
        QTest::newRow("no company") << "no company" << int(Outcome::Refused) << ""
                                    << "Debe Registrar Informacion de la Empresa" << false;
        QTest::newRow("contract of three digits") << "short contract" << int(Outcome::Refused) << ""
                                                  << "El número de CONTRATO del contratante debe tener 4 dígitos" << false;
        QTest::newRow("counter not a number") << "bad counter" << int(Outcome::Refused) << ""
                                              << "El consecutivo guardado de los extractos (\"abc\") no es un número" << false;
        QTest::newRow("password declined") << "declined" << int(Outcome::Refused) << ""
                                           << "Sin la clave del certificado no se puede firmar el extracto. " + nothing
                                           << false;
        // An empty message column checks only the outcome and what was stored, not the wording.
        QTest::newRow("certificate unreadable") << "wrong certificate" << int(Outcome::Refused) << "" << "" << false;
        QTest::newRow("company name too long for the page") << "long company" << int(Outcome::Refused) << "" << ""
                                                           << false;
        QTest::newRow("QR program missing") << "no encoder" << int(Outcome::Refused) << ""
                                            << "No se encontró el programa codificador QR" << false;
        QTest::newRow("modified number not 21 digits") << "bad modified number" << int(Outcome::Refused) << ""
                                                       << "El extracto \"0001\" no tiene un número de 21 dígitos" << false;
        // The row and counter are committed, but the pdf cannot be moved into place, so the result
        // is StoredWithoutDocument and stored stays true.
        QTest::newRow("document cannot take its place") << "folder in the way" << int(Outcome::StoredWithoutDocument)
                                                        << "" << "El extracto " + kNumber + " quedó guardado, pero su "
                                                        << true;
    }
    void outcomes()
    {
        QFETCH(QString, setup);
        QFETCH(int, outcome);
        QFETCH(QString, box);
        QFETCH(QString, message);
        QFETCH(bool, stored);

        Office office(setup != QLatin1String("no company"));
        issue::IssueForm form = completeForm();
        QString modified;
        if (setup == QLatin1String("route"))
            form.values.destino_ct.clear();
        else if (setup == QLatin1String("contract"))
            form.contrato.clear();
        else if (setup == QLatin1String("drivers"))
            form.conductores.clear();
        else if (setup == QLatin1String("no ini"))
            QVERIFY(QFile::remove(office.folder.file(QStringLiteral("zolb.ini"))));
        else if (setup == QLatin1String("short contract"))
            form.contrato = QStringLiteral("012");
        else if (setup == QLatin1String("bad counter"))
            office.folder.exec(QStringLiteral("UPDATE cextracto SET consecutivo = 'abc'"));
        else if (setup == QLatin1String("declined") || setup == QLatin1String("wrong certificate")) {
            // Naming a certificate makes the issuer ask for a password. "declined" leaves the
            // password empty, while "wrong certificate" answers "clave".
            office.setIni(QStringLiteral("firma/certificado"), QStringLiteral("firma.p12"));
            if (setup == QLatin1String("wrong certificate"))
                office.steps.password = QStringLiteral("clave");
        } else if (setup == QLatin1String("long company")) {
            office.folder.exec(QStringLiteral("UPDATE empresa SET razon = ?"),
                               { QStringLiteral("TRANSPORTES ESPECIALES DE LA SABANA Y DEL ALTIPLANO ").repeated(4) });
        } else if (setup == QLatin1String("no encoder"))
            office.setIni(QStringLiteral("qr/codificador"), QStringLiteral("noexiste.sh"));
        else if (setup == QLatin1String("bad modified number"))
            modified = QStringLiteral("0001");
        else if (setup == QLatin1String("folder in the way"))
            QVERIFY(QDir().mkpath(office.pdf(kNumber))); // the rename after the commit fails

        const IssueResult result = office.issuer->issue(form, nullptr, modified);

        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(result.box, box);
        // Only the beginning is compared, and the actual message is printed on failure.
        QVERIFY2(message.isEmpty() || result.message.startsWith(message), qPrintable(result.message));
        // The message is empty exactly when the outcome is Saved; every refusal and
        // StoredWithoutDocument carries text.
        QCOMPARE(result.message.isEmpty(), outcome == int(Outcome::Saved));
        QCOMPARE(office.count("zolb"), stored ? 1 : 0);
        // A refusal leaves the counter as it was. That is "abc" in the bad-counter row and "0000"
        // everywhere else.
        QCOMPARE(office.counter(), stored ? QStringLiteral("0001") : setup == QLatin1String("bad counter") ? QStringLiteral("abc") : QStringLiteral("0000"));
        QCOMPARE(office.count("registro_actos"), stored ? 1 : 0);
        // Only a document in its place is published; what was refused leaves no file either.
        QCOMPARE(office.queued(), outcome == int(Outcome::Saved) ? QStringList { kNumber } : QStringList());
        QCOMPARE(QFileInfo(office.pdf(kNumber)).isFile(), outcome == int(Outcome::Saved));
        // Filtering for ".*" lists dot-files in pdf. None may be left, whatever the outcome.
        QCOMPARE(QDir(office.folder.file(QStringLiteral("pdf"))).entryList({ QStringLiteral(".*") }, QDir::Files),
                 QStringList());
        if (outcome == int(Outcome::Saved)) {
            QCOMPARE(result.number, kNumber);
            QCOMPARE(result.page.nzolb, kNumber);
            QCOMPARE(result.page.numcontrato, QStringLiteral("0012"));
            QCOMPARE(result.page.razon, QStringLiteral("TRANSPORTES ANDINOS"));
            QCOMPARE(office.steps.codesMade, 1);
            // The hash recorded for the extract must equal the SHA-256 of the file actually on
            // disk.
            QCOMPARE(store::lastDocumentHash(office.folder.session.database.connection(), kNumber),
                     store::fileSha256(office.pdf(kNumber)));
        }
        if (outcome == int(Outcome::StoredWithoutDocument)) {
            QCOMPARE(result.number, kNumber);
            // The number whose document is not in place must be listed as pending.
            QCOMPARE(store::pendingDocuments(office.folder.session.database.connection()), QStringList { kNumber });
        }
        // Lets any upload started by this issue finish before the Office and its temporary folders
        // are destroyed.
        office.waitIdle();
    }

    // The papers of the chosen vehicle and of the listed drivers against the trip (5/3/2024 to 4/4/2024),
    // before anything is stored: a warning the operator confirms goes on and is noted in the act; declined
    // or blocked, nothing is stored and no counter moves. An unrecorded date never stops an issue, and a
    // setting that cannot be read is never guessed.
    void papersThatDoNotCoverTheTrip_data()
    {
        QTest::addColumn<QString>("ini");      // "key=value" in [vencimientos], or empty
        QTest::addColumn<QString>("soat");     // the vehicle's SOAT as stored
        QTest::addColumn<QString>("licence");  // the driver's licence in the grid
        QTest::addColumn<bool>("goOn");        // the operator's answer
        QTest::addColumn<bool>("modify");      // a modification of a stored extract
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("asked");    // how the question begins; empty: none asked
        QTest::addColumn<QString>("message");  // what the refusal holds
        QTest::addColumn<QString>("note");     // what the act's detail shows

        // The SOAT date 20/03/2024 falls between the trip's start on 5/3/2024 and its end on
        // 4/4/2024, so the question reports it as lapsing during the trip.
        const QString lapses = QStringLiteral("DOCUMENTOS QUE NO CUBREN EL VIAJE:\nVEHICULO ABC123: SOAT vence el "
                                              "20/03/2024, durante el viaje\n");
        const QString noted = QStringLiteral("expedido con documentos que no cubren el viaje, confirmado por el "
                                             "operador: VEHICULO ABC123 SOAT 20/03/2024");
        // A licence date far after the trip, so only the SOAT can raise a warning in rows that use
        // it.
        const QString valid = QStringLiteral("31/12/2030");
        QTest::newRow("warned by default, answered yes")
            << "" << "20/03/2024" << valid << true << false << int(Outcome::Saved) << lapses << "" << noted;
        QTest::newRow("advertir, answered no")
            << "al_expedir=advertir" << "20/03/2024" << valid << false << false << int(Outcome::Refused) << lapses
            << "" << "";
        QTest::newRow("modification, answered yes")
            << "al_expedir=advertir" << "20/03/2024" << valid << true << true << int(Outcome::Saved) << lapses << ""
            << "sin cambios en los datos; " + noted;
        // Under bloquear no question is asked. The lapses text ends up in the refusal message
        // instead, followed by the not-saved sentence.
        QTest::newRow("bloquear") << "al_expedir=bloquear" << "20/03/2024" << valid << true << false
                                  << int(Outcome::Refused) << "" << lapses + "\nNo se guardó el extracto." << "";
        // "BLOQUEAR" in capitals still blocks. The SOAT is valid here, and the licence ended on
        // 28/02/2024, before the trip began on 5/3/2024.
        QTest::newRow("driver's licence lapsed before the trip, bloquear")
            << "al_expedir=BLOQUEAR" << "01/01/2030" << "28/02/2024" << true << false << int(Outcome::Refused) << ""
            << "CONDUCTOR 80000001 LUIS DIAZ: LICENCIA DE CONDUCCION venció el 28/02/2024" << "";
        // An empty SOAT date with bloquear still saves with no question asked, because an
        // unrecorded date never stops an issue.
        QTest::newRow("unrecorded dates, bloquear")
            << "al_expedir=bloquear" << "" << valid << true << false << int(Outcome::Saved) << "" << "" << "";
        // A value that cannot be read is refused, quoting the section and the key=value as
        // written.
        QTest::newRow("al_expedir damaged") << "al_expedir=a veces" << "" << valid << true << false
                                            << int(Outcome::Refused) << ""
                                            << "sección [vencimientos], la clave al_expedir=a veces no se entiende"
                                            << "";
        QTest::newRow("dias damaged") << "dias=muchos" << "" << valid << true << false << int(Outcome::Refused) << ""
                                      << "sección [vencimientos], la clave dias=muchos no es un número" << "";
    }
    void papersThatDoNotCoverTheTrip()
    {
        QFETCH(QString, ini);
        QFETCH(QString, soat);
        QFETCH(QString, licence);
        QFETCH(bool, goOn);
        QFETCH(bool, modify);
        QFETCH(int, outcome);
        QFETCH(QString, asked);
        QFETCH(QString, message);
        QFETCH(QString, note);

        Office office;
        issue::IssueForm form = completeForm();
        // When modifying, the first issue has already made one act and one code, so the later
        // counts start from 1.
        const int before = modify ? 1 : 0;
        // The first issue happens before the vehicle row is inserted, so its papers are not
        // checked and it saves without a question.
        if (modify)
            QCOMPARE(int(office.issuer->issue(form).outcome), int(Outcome::Saved)); // the vehicle not yet stored
        // Stored in its own letters, found as the issue screen's lookup finds it.
        office.folder.exec(QStringLiteral("INSERT INTO vehiculos (placa, fecha_op, fecha_soat) VALUES ('abc123', ?, ?)"),
                           { QStringLiteral("01/01/2030"), soat });
        form.conductores[0].vigencia = licence;
        if (!ini.isEmpty())
            office.setIni(QStringLiteral("vencimientos/") + ini.section(u'=', 0, 0), ini.section(u'=', 1));
        office.steps.goOn = goOn;

        // Passing kNumber turns this into a modification of the extract stored above.
        const IssueResult result = office.issuer->issue(form, nullptr, modify ? kNumber : QString());

        QCOMPARE(int(result.outcome), outcome);
        // contains with an empty string is always true, so rows with no message pass this check.
        QVERIFY2(result.message.contains(message), qPrintable(result.message));
        if (outcome == int(Outcome::Refused) && message.isEmpty())
            QCOMPARE(result.message, QString()); // declined: nothing more to say
        QCOMPARE(office.steps.questions.size(), asked.isEmpty() ? 0 : 1);
        if (!asked.isEmpty()) {
            QVERIFY2(office.steps.questions.first().startsWith(asked), qPrintable(office.steps.questions.first()));
            QVERIFY(office.steps.questions.first().endsWith(QStringLiteral("S/N")));
        }
        const bool saved = outcome == int(Outcome::Saved);
        // A modification keeps the earlier row even when refused, and it does not move the counter
        // past "0001".
        QCOMPARE(office.count("zolb"), saved || modify ? 1 : 0);
        QCOMPARE(office.counter(), saved || modify ? QStringLiteral("0001") : QStringLiteral("0000"));
        // A saved issue or modification adds exactly one act; a refusal or a declined question
        // adds none.
        QCOMPARE(office.count("registro_actos"), before + (saved ? 1 : 0));
        QCOMPARE(office.steps.codesMade, before + (saved ? 1 : 0));
        if (saved) {
            const std::optional<QList<store::ActEntry>> acts =
                store::actsOf(office.folder.session.database.connection(), kNumber);
            QVERIFY(acts);
            // The newest act is the one made by this call, a Modification or an Issue.
            QCOMPARE(acts->last().acto, store::actKindName(modify ? store::ActKind::Modification : store::ActKind::Issue));
            QCOMPARE(store::describeDetail(acts->last()), note);
        }
        office.waitIdle();
    }

    // A modification whose document never took its place leaves the earlier version under the extract's
    // name. That earlier file is not the extract's document any more: an upload still queued from
    // before never takes it to the site as the modified extract's; the document made again from the
    // stored row goes instead.
    void aDocumentThatNeverTookItsPlaceIsNeverPublished()
    {
        Office office;
        const QString site = office.site.path();
        // With the destination gone the upload cannot complete, so the first document stays in the
        // queue.
        QVERIFY(QDir(site).removeRecursively()); // the site cannot be reached: the upload waits in the queue
        QCOMPARE(int(office.issuer->issue(completeForm()).outcome), int(Outcome::Saved));
        office.waitIdle();
        QCOMPARE(office.queued(), QStringList { kNumber });
        // Hash of the first document, used later to tell it apart from the remade one.
        const QString earlier = store::fileSha256(office.pdf(kNumber));

        // The modification is stored and its document never takes its place (what a refused rename or a
        // program stopped before it leaves): the row, its act and its mark, the earlier file in place.
        const std::optional<store::ExtractRecord> stored = store::readExtract(office.folder.session.database, kNumber);
        QVERIFY(stored);
        store::ExtractRecord changed = *stored;
        changed.placa = QStringLiteral("XYZ999");
        issue::ExtractStore extracts(office.folder.session.database);
        // The mark is 64 hex characters, the length of a SHA-256 hex digest. Only the row, act and
        // mark are written; no pdf is made.
        QCOMPARE(extracts.storeModification(kNumber, changed, QStringLiteral("ab").repeated(32)),
                 issue::ExtractStore::Outcome::Saved);
        // The file on disk is still the earlier version, now out of step with the stored row.
        QCOMPARE(store::fileSha256(office.pdf(kNumber)), earlier);

        QVERIFY(QDir().mkpath(site)); // the site is back
        // Retries the queued upload. The earlier file must not reach the site, and the entry must
        // stay queued.
        office.publication->retryNow();
        office.waitIdle();
        QVERIFY2(!QFile::exists(QDir(site).filePath(kNumber + QStringLiteral(".pdf"))),
                 "the earlier version was published as the modified extract's document");
        QCOMPARE(office.queued(), QStringList { kNumber });

        // Made again from the row at the next start, the modified document is the one published.
        QCOMPARE(issue::remakeDocumentsAtStart(office.folder.session.database, office.folder.path(),
                                               office.publication.get()),
                 QString());
        office.waitIdle();
        const QString made = store::fileSha256(office.pdf(kNumber));
        // The remade document comes from the modified row, so its hash differs from the earlier
        // file.
        QVERIFY(made != earlier);
        // What reached the site is byte for byte the remade document, and the queue empties.
        QCOMPARE(store::fileSha256(QDir(site).filePath(kNumber + QStringLiteral(".pdf"))), made);
        QCOMPARE(office.queued(), QStringList());
    }
};

int main(int argc, char *argv[])
{
    // A QGuiApplication object exists for the whole test run, before any test object is created.
    QGuiApplication application(argc, argv);
    TestExtractIssuer test;
    // qExec runs the private slots in declaration order, with each _data table feeding its test,
    // and returns the number of failures as the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_extractissuer.moc"
