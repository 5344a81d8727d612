/*
 * Tests that a saved extract is signed with the office's PKCS#12 certificate and that a
 * certificate unable to sign stops the save. Authority uses the openssl tool to build a throwaway
 * certification authority, a valid certificate, an expired one from the same authority and a file
 * that is no certificate. SigningDesk names one of them in zolb.ini, seeds the records its form
 * needs and drives the issue screen as an operator does. The signatures are then checked by pdfsig
 * and by the program's own --verificar, before and after a byte of one document is flipped, and
 * once more after an unattended repair.
 */
#include "issuedesk.h"

#include "base/defaultpictures.h"
#include "document/documentcheck.h"
#include "store/actlog.h"
#include "support/tamper.h"

#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>

using namespace zolb;
using namespace zolb::test;

namespace {

// The valid and expired bundles are both exported with this password, so the expired row fails for
// its dates and not for its password.
const QString kPassword = QStringLiteral("clave de prueba");

// Runs a program without a shell; its standard output and error together, or the failure.
QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr,
            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    // The environment must be set before start(), or the child inherits this process's environment
    // instead.
    QProcess process;
    process.setProcessEnvironment(environment);
    // Merged channels make readAll() return standard output and error together, which is the text
    // the callers search.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // On a timeout the exit code is left untouched: the openssl lambda's code stays -1, so
    // "openssl did not finish" counts as a problem.
    if (!process.waitForFinished(120000))
        return QStringLiteral("%1 did not finish").arg(program);
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAll());
}

// A throwaway certification authority and the office's certificates, made with the openssl tool.
class Authority
{
public:
    Authority()
    {
        // A failing step does not stop the later ones; each failure's output is appended to
        // m_problem, which initTestCase reports.
        auto openssl = [this](const QStringList &arguments) {
            int code = -1;
            const QString said = run(QStringLiteral("openssl"), arguments, &code);
            if (code != 0)
                m_problem += said;
        };
        // The trailing slash lets every file name below be appended directly.
        const QString d = m_dir.path() + QLatin1Char('/');
        // A self-signed authority certificate whose key -nodes leaves unencrypted, so the steps
        // below can use it without a password.
        openssl({ "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "ca.key", "-out", d + "ca.crt",
                  "-days", "30", "-subj", "/CN=Autoridad de prueba" });
        // This common name is the signer name that pdfsig and --verificar are expected to report.
        openssl({ "req", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "oficina.key", "-out", d + "oficina.csr",
                  "-subj", "/CN=TRANSPORTES ANDINOS" });
        openssl({ "x509", "-req", "-in", d + "oficina.csr", "-CA", d + "ca.crt", "-CAkey", d + "ca.key",
                  "-CAcreateserial", "-out", d + "oficina.crt", "-days", "30" });
        // The bundle carries the authority's certificate as well, so a reader can build the chain.
        openssl({ "pkcs12", "-export", "-inkey", d + "oficina.key", "-in", d + "oficina.crt", "-certfile", d + "ca.crt",
                  "-out", validFile(), "-passout", "pass:" + kPassword });
        // A certificate that ran out years ago, signed by the same authority.
        QFile config(d + "ca.cnf");
        // "openssl ca" is used for the expired certificate because it takes an explicit start and
        // end date; the policy asks only for a common name.
        config.open(QIODevice::WriteOnly);
        config.write(QStringLiteral("[ca]\ndefault_ca = prueba\n[prueba]\ndatabase = %1index.txt\nnew_certs_dir = %1\n"
                                    "serial = %1serial\ndefault_md = sha256\npolicy = libre\n[libre]\n"
                                    "commonName = supplied\n").arg(d).toUtf8());
        config.close();
        // "openssl ca" needs its index file to exist, even empty, and reads the next serial number
        // from the serial file.
        QFile(d + "index.txt").open(QIODevice::WriteOnly);
        QFile serial(d + "serial");
        serial.open(QIODevice::WriteOnly);
        serial.write("1000\n");
        serial.close();
        // The end date given here is the one the "expired" row expects in its message, written
        // day/month/year.
        openssl({ "ca", "-batch", "-config", d + "ca.cnf", "-cert", d + "ca.crt", "-keyfile", d + "ca.key",
                  "-startdate", "20200101000000Z", "-enddate", "20200201000000Z", "-in", d + "oficina.csr",
                  "-out", d + "vencido.crt" });
        openssl({ "pkcs12", "-export", "-inkey", d + "oficina.key", "-in", d + "vencido.crt", "-out", expiredFile(),
                  "-passout", "pass:" + kPassword });
        // Text under a .p12 name, for the "not a certificate" row.
        QFile notACertificate(d + "notas.p12");
        notACertificate.open(QIODevice::WriteOnly);
        notACertificate.write("esto no es un certificado\n");
    }
    QString problem() const { return m_problem; }
    QString validFile() const { return m_dir.filePath(QStringLiteral("oficina.p12")); }
    QString expiredFile() const { return m_dir.filePath(QStringLiteral("vencido.p12")); }
    // The data rows pass bare file names through here, including "no-existe.p12", which is never
    // created.
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    // The certificates live only as long as the Authority; the temporary folder is removed with
    // it.
    QTemporaryDir m_dir;
    QString m_problem;
};

// An office that names its certificate in zolb.ini and issues extracts on the issue screen.
struct SigningDesk : IssueDesk {
    // The certificate is named in zolb.ini before any screen opens; sync() writes the setting to
    // disk at once.
    explicit SigningDesk(const QString &certificate)
    {
        base::writeDefaultPictures(folder.path());
        QSettings ini(folder.file(QStringLiteral("zolb.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("firma/certificado"), certificate);
        ini.sync();
        // These are the codes fill() types, so every lookup on the screen finds a record.
        addContratante(QStringLiteral("900555"), QStringLiteral("COLEGIO ANDINO"));
        addVehiculo(QStringLiteral("ABC 123"), QStringLiteral("77"), dmyFromToday(200));
        addConductor(QStringLiteral("111"), QStringLiteral("LUIS PEREZ"), dmyFromToday(300));
    }

    // Fills the screen as the operator does.
    screens::Expedicion *fill()
    {
        // The fields are filled in the operator's order, each code followed by Enter, and settle()
        // lets the screen finish before anyone reads it.
        screens::Expedicion *screen = open();
        typeText(control<QPlainTextEdit>(screen, "Text1(2)"), QStringLiteral("bogota - tunja"));
        typeAndEnter(screen, QStringLiteral("Text2(0)"), QStringLiteral("900555"));
        typeAndEnter(screen, QStringLiteral("Text3(0)"), QStringLiteral("ABC 123"));
        typeAndEnter(screen, QStringLiteral("Text4(0)"), QStringLiteral("111"));
        QTest::mouseClick(control<QToolButton>(screen, "Command1"), Qt::LeftButton);
        settle();
        return screen;
    }

    // Fills the screen and presses GRABAR; the extract's number.
    QString issueOne()
    {
        screens::Expedicion *screen = fill();
        // The number is read before GRABAR, because a saved extract leaves the screen fresh.
        const QString number = control<QLabel>(screen, "Label2")->text();
        QTest::mouseClick(control<QPushButton>(screen, "Grabar"), Qt::LeftButton);
        settle(); // a saved extract leaves the screen fresh; the caller checks what was saved
        return number;
    }

    QString pdf(const QString &number) { return folder.file(QStringLiteral("pdf/") + number + QStringLiteral(".pdf")); }
    int count(const char *table)
    {
        return folder.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt();
    }
    // "zolb --verificar [--reparar]"; a repair signs with the password taken from the environment.
    QString verify(int *exitCode, const QString &repairPassword = QString())
    {
        // ZOLB_RUTA points the built program at this office's folder.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZOLB_RUTA"), folder.path());
        QStringList arguments { QStringLiteral("--verificar") };
        // A repair needs both the --reparar flag and the password in ZOLB_CLAVE_CERTIFICADO, since
        // no operator is there to type it.
        if (!repairPassword.isEmpty()) {
            environment.insert(QStringLiteral("ZOLB_CLAVE_CERTIFICADO"), repairPassword);
            arguments << QStringLiteral("--reparar");
        }
        return run(QStringLiteral(ZOLB_EXECUTABLE), arguments, exitCode, environment);
    }
};

} // namespace

class TestSignature : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Cleared so that the password is taken from the prompter, which the signing test expects
        // to be asked.
        qunsetenv("ZOLB_CLAVE_CERTIFICADO");
        QVERIFY2(m_authority.problem().isEmpty(), qPrintable(m_authority.problem()));
    }

    void aSavedExtractCarriesASignatureThatAnIndependentReaderAccepts()
    {
        SigningDesk desk(m_authority.validFile());
        // One scripted answer for the password; unanswered() being 0 proves it was used.
        desk.prompter().answerInput(kPassword);
        const QString first = desk.issueOne();
        QCOMPARE(desk.prompter().texts().last(), QStringLiteral("REGISTRO GUARDADO"));
        QCOMPARE(desk.prompter().unanswered(), 0);
        QVERIFY(std::any_of(desk.prompter().shown().cbegin(), desk.prompter().shown().cend(),
                            [](const ScriptedPrompter::Shown &s) { return s.kind == ScriptedPrompter::Kind::Input; }));
        // The password is asked once per run.
        desk.prompter().clear();
        // The second save shows only its two messages and no password prompt, because the password
        // is kept for the run.
        const QString second = desk.issueOne();
        QCOMPARE(desk.prompter().texts(), (QStringList { "Generado", "REGISTRO GUARDADO" }));

        int code = -1;
        // pdfsig reads the file on its own, without the program's code.
        const QString said = run(QStringLiteral("pdfsig"), { desk.pdf(first) }, &code);
        QVERIFY2(said.contains(QStringLiteral("Signature Validation: Signature is Valid.")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("Signer Certificate Common Name: TRANSPORTES ANDINOS")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("ETSI.CAdES.detached")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("Signed Ranges")) && said.contains(QStringLiteral("Total document signed")),
                 qPrintable(said));
        // What the record of acts keeps is the signed file.
        const auto acts = store::actsOf(desk.session().database.connection(), first);
        // The first act's hash must be that of the signed file on disk, not that of the document
        // before signing.
        QCOMPARE(acts->first().sha256Pdf, store::fileSha256(desk.pdf(first)));
        // The signature's update keeps the act the document names as the one before its own.
        const std::optional<document::PreviousAct> named = document::readPreviousAct(desk.pdf(second));
        QVERIFY(named);
        QCOMPARE(named->seq, acts->first().seq);
        QCOMPARE(named->hash, acts->first().hash);

        QString verified = desk.verify(&code);
        QCOMPARE(code, 0);
        QVERIFY2(verified.contains(first + QStringLiteral(": firma válida de TRANSPORTES ANDINOS")), qPrintable(verified));
        QVERIFY2(verified.contains(second + QStringLiteral(": firma válida de TRANSPORTES ANDINOS")), qPrintable(verified));

        // After one flipped byte, pdfsig reports a digest mismatch, and --verificar exits with 1
        // and names the changed document while the first still passes.
        test::flipOneByte(desk.pdf(second));
        const QString after = run(QStringLiteral("pdfsig"), { desk.pdf(second) });
        QVERIFY2(after.contains(QStringLiteral("Signature Validation: Digest Mismatch.")), qPrintable(after));
        verified = desk.verify(&code);
        QCOMPARE(code, 1);
        QVERIFY2(verified.contains(second + QStringLiteral(": firma NO válida (el documento cambió después de firmarse), "
                                                           "firmado por TRANSPORTES ANDINOS")),
                 qPrintable(verified));
        QVERIFY2(verified.contains(second + QStringLiteral(": su firma digital no vale")), qPrintable(verified));
        QVERIFY2(verified.contains(first + QStringLiteral(": firma válida")), qPrintable(verified));

        // Unattended, the repair makes the document again and signs it with the password from the environment.
        verified = desk.verify(&code, kPassword);
        // The repair exits with 0, and a plain verify afterwards finds the second document valid
        // again.
        QCOMPARE(code, 0);
        verified = desk.verify(&code);
        QCOMPARE(code, 0);
        QVERIFY2(verified.contains(second + QStringLiteral(": firma válida de TRANSPORTES ANDINOS")), qPrintable(verified));
        // The log had one act per issued extract; the third chained entry follows the repair.
        QVERIFY2(verified.contains(QStringLiteral("Registro de actos íntegro: 3 entradas encadenadas.")), qPrintable(verified));
    }

    void aCertificateThatCannotSignStopsTheSave_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        // Each row pairs a file and a password with a fragment the final message must contain.
        QTest::newRow("wrong password") << "oficina.p12" << "otra clave" << "no es correcta";
        QTest::newRow("expired") << "vencido.p12" << kPassword << "venció el 01/02/2020";
        QTest::newRow("missing file") << "no-existe.p12" << kPassword << "No se puede leer el certificado";
        QTest::newRow("not a certificate") << "notas.p12" << kPassword << "no es un certificado PKCS#12";
    }

    void aCertificateThatCannotSignStopsTheSave()
    {
        QFETCH(QString, file);
        QFETCH(QString, password);
        QFETCH(QString, message);
        SigningDesk desk(m_authority.file(file));
        screens::Expedicion *screen = desk.fill();
        // Cleared after fill() so that texts() holds only what GRABAR shows.
        desk.prompter().clear();
        desk.prompter().answerInput(password);
        QTest::mouseClick(control<QPushButton>(screen, "Grabar"), Qt::LeftButton);
        settle();
        const QStringList texts = desk.prompter().texts();
        // Besides the certificate's reason, the last message must say that nothing was saved.
        QVERIFY2(!texts.isEmpty() && texts.last().contains(message) && texts.last().contains(QStringLiteral("No se guardó nada")),
                 qPrintable(texts.join(QLatin1Char('|'))));
        QCOMPARE(desk.count("zolb"), 0);
        QCOMPARE(desk.count("registro_actos"), 0);
        // Hidden files count too, so no leftover file of any kind may stay in pdf/.
        QCOMPARE(QDir(desk.folder.file(QStringLiteral("pdf"))).entryList(QDir::Files | QDir::Hidden), QStringList());
        // desk.issue() must still give back the very screen that was filled, so the operator's
        // form stays in place.
        QCOMPARE(desk.issue(), screen);
    }

private:
    // Built with the test object, before initTestCase, and shared by every test and data row.
    Authority m_authority;
};

QTEST_MAIN(TestSignature)
#include "tst_signature.moc"
