#include "issue/extractissuer.h"

#include "base/installationsettings.h"
#include "document/documentsettings.h"
#include "issue/company.h"
#include "issue/documentmaker.h"
#include "issue/extractstore.h"
#include "issue/numbering.h"
#include "store/pendingdocuments.h"

#include <QDir>

#include <variant>

namespace zolb::issue {

namespace {

// A consecutive runs from 0001 to 9999.
constexpr int kConsecutives = 9999;

const QString kNothingStored = QStringLiteral("\nNo se guardó nada.");
const QString kExtractNotStored = QStringLiteral("\nNo se guardó el extracto.");

IssueResult refused(const QString &message, const QString &box = QString())
{
    IssueResult result;
    result.message = message;
    result.box = box;
    return result;
}

// The program folder's copies of the last code (generaqr.bat, QR.png, QR.jpg) are a convenience, not
// the document: written on a thread of their own, each written through to the disk as well.
std::future<void> writeCodeCopies(const QString &ruta, const document::QrResult &qr)
{
    return std::async(std::launch::async, [ruta, qr] {
        QString ignored;
        document::QrRun::publish(ruta, qr, &ignored);
    });
}

// What stopped a document before the commit, as the operator reads it.
QString refusalOf(const DocumentMaker &maker)
{
    switch (maker.failure()) {
    case DocumentMaker::Failure::PageDoesNotFit:
        return maker.message() + kNothingStored;
    case DocumentMaker::Failure::Code:
        return maker.message();
    case DocumentMaker::Failure::Document:
    case DocumentMaker::Failure::None:
        break;
    }
    return maker.message() + kExtractNotStored;
}

// The number of a new extract: the consecutive after the stored counter, which another program may
// have moved since the screen opened; numbers already stored (after the counter wrapped at 9999) are
// skipped. A refusal when it cannot be made.
std::variant<ExtractNumberParts, IssueResult> settleNewNumber(const ExtractStore &extracts, const QString &counter,
                                                   const CompanyIds &company, const IssueForm &form)
{
    const std::optional<qint64> value = counterValue(counter);
    if (!value)
        return refused(QStringLiteral("El consecutivo guardado de los extractos (\"%1\") no es un número: no se guardó "
                                      "el extracto. Corrija la tabla cextracto.")
                           .arg(counter));
    ExtractNumberParts parts { company.officeCode, company.resolution, company.shortYear,
                               form.contractYear, form.contrato, consecutiveAfter(*value) };
    if (const QString problem = extractNumberProblem(parts); !problem.isEmpty())
        return refused(problem);
    for (int tried = 0; extracts.isNumberTaken(composeExtractNumber(parts)); ++tried) {
        if (tried == kConsecutives)
            return refused(QStringLiteral("Todos los consecutivos de este contrato ya están guardados: no se guardó "
                                          "el extracto. Revise el año y el número de contrato."));
        parts.consecutive = consecutiveAfter(parts.consecutive.toLongLong());
    }
    return parts;
}

} // namespace

ExtractIssuer::ExtractIssuer(store::Database database, QString ruta, document::SignerCache &signers, IssueSteps &steps)
    : m_database(std::move(database))
    , m_ruta(std::move(ruta))
    , m_signers(signers)
    , m_steps(steps)
{
}

ExtractIssuer::~ExtractIssuer()
{
    if (!m_placedDocuments.isEmpty())
        store::clearDocumentsPending(m_database.connection(), m_placedDocuments, nullptr);
}

IssueResult ExtractIssuer::issue(const IssueForm &form, const HandedExtract *handed, const QString &modifiedNumber)
{
    if (const QString missing = firstMissingBox(form); !missing.isEmpty())
        return refused(QStringLiteral("FALTAN DATOS NECESARIOS PARA IMPRESION DEL ZOLB"), missing);
    const document::DocumentSettings loaded = document::loadDocumentSettings(m_ruta, document::QrHost::Save);
    if (!loaded)
        return refused(loaded.problem + QStringLiteral(" No se guardó nada."));
    const base::InstallationSettings &settings = *loaded.settings;
    // The certificate is opened before anything is made, so a wrong password stops the issue untouched.
    const document::PdfSigner *signer = nullptr;
    if (const QString &certificate = settings.certificateFile; !certificate.isEmpty()) {
        QString problem;
        signer = m_signers.open(certificate, [&]() -> std::optional<QString> {
            if (qEnvironmentVariableIsSet(base::kCertificatePasswordVariable))
                return qEnvironmentVariable(base::kCertificatePasswordVariable);
            return m_steps.certificatePassword(certificate);
        }, &problem);
        if (!signer)
            return refused(problem.isEmpty() ? QStringLiteral("Sin la clave del certificado no se puede firmar el "
                                                              "extracto. No se guardó nada.")
                                             : problem + kNothingStored);
    }
    // Read once: the number and the page name the same company.
    const std::optional<Company> company = readCompany(m_database);
    if (!company)
        return refused(QStringLiteral("Debe Registrar Informacion de la Empresa"));

    const bool modifying = !modifiedNumber.isEmpty();
    if (modifying && !isSoundExtractNumber(modifiedNumber.trimmed()))
        return refused(QStringLiteral("El extracto \"%1\" no tiene un número de 21 dígitos: su código QR y su documento "
                                      "no pueden coincidir. Genere un extracto nuevo con sus datos. No se guardó nada.")
                           .arg(modifiedNumber.trimmed()));

    ExtractStore extracts(m_database);
    for (int attempt = 0; attempt < ExtractStore::kNumberAttempts; ++attempt) {
        QString number = modifiedNumber.trimmed();
        std::optional<QString> counter;
        QString consecutive;
        if (!modifying) {
            counter = extracts.readCounter();
            if (!counter)
                return refused(QStringLiteral("No se pudo leer el consecutivo de los extractos: no se guardó el extracto. "
                                              "Intente de nuevo; si se repite, revise la base de datos."));
            const std::variant<ExtractNumberParts, IssueResult> settled =
                settleNewNumber(extracts, *counter, company->ids, form);
            if (const IssueResult *refusal = std::get_if<IssueResult>(&settled))
                return *refusal;
            const ExtractNumberParts &parts = std::get<ExtractNumberParts>(settled);
            number = composeExtractNumber(parts);
            consecutive = parts.consecutive;
        }
        const store::ExtractRecord record = extractRecord(form, number, QDate::currentDate(), handed);

        DocumentMaker maker(m_database, m_ruta, settings);
        maker.setChecked(m_documentChecked);
        maker.setSigner(signer);
        maker.setProgramWait(m_steps.programWait());
        if (!maker.begin(record, *company, [this] { m_steps.codeMade(); }))
            return refused(refusalOf(maker));
        m_lastPageMs = maker.document().pageMs();

        // The commit waits for the document read back whole, opening with one page that shows its
        // number: a document found wanting there stores nothing. It is written through to the disk and
        // its QR code drawn and decoded meanwhile, and the rename waits for both.
        const ExtractStore::CommitGate gate = [&maker] {
            return maker.complete() ? QString() : maker.message() + kExtractNotStored;
        };
        extracts.clearMarksWithNextWrite(m_placedDocuments);
        const ExtractStore::Outcome stored = modifying
            ? extracts.storeModification(number, record, maker.document().sha256(), gate)
            : extracts.storeNew(record, *counter, consecutive, maker.document().sha256(), gate);
        switch (stored) {
        case ExtractStore::Outcome::Saved:
            break;
        case ExtractStore::Outcome::NumberTaken:
            continue; // stored by another program meanwhile: the next consecutive is free
        case ExtractStore::Outcome::Failed:
            // The document is read back before the commit, so a document found wanting there is the cause.
            return refused(maker.complete() ? extracts.message() : maker.message() + kExtractNotStored);
        }
        m_placedDocuments.clear();

        // The copies of the code before wait for theirs, so the three files come from one issue; they
        // wait for the commit too, so they never show a number that was not stored.
        if (m_codeCopies.valid())
            m_codeCopies.wait();
        m_codeCopies = writeCodeCopies(m_ruta, maker.code());
        IssueResult result;
        result.number = number;
        if (maker.place(m_publication)) {
            m_placedDocuments.append(number);
            result.outcome = IssueResult::Outcome::Saved;
            result.page = maker.page();
            result.routeAsDrawn = maker.document().routeAsDrawn();
            return result;
        }
        // The disk's write-through and the code's half of the check run beside the commit: a code found
        // wanting or a disk that fails then leaves the extract stored without its document, as a refused
        // rename does.
        const QString advice = maker.document().foundDefective()
            ? QStringLiteral("El programa hará el documento de nuevo al volver a iniciarse, o ejecute "
                             "\"zolb --verificar --reparar\".")
            : QStringLiteral("Libere espacio o revise la carpeta; el programa hará el documento al volver a "
                             "iniciarse, o ejecute \"zolb --verificar --reparar\".");
        result.outcome = IssueResult::Outcome::StoredWithoutDocument;
        result.message = QStringLiteral("El extracto %1 quedó guardado, pero su documento PDF no se pudo escribir en %2:\n%3\n%4")
                             .arg(number, QDir::toNativeSeparators(maker.document().path()), maker.message(), advice);
        return result;
    }
    return refused(QStringLiteral("No se pudo obtener un número de extracto libre: otro equipo está guardando extractos "
                                  "en la misma base de datos. Pulse GRABAR de nuevo."));
}

} // namespace zolb::issue
