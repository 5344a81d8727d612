#include "issue/extractissuer.h"

#include "base/installationsettings.h"
#include "document/documentsettings.h"
#include "issue/company.h"
#include "issue/documentmaker.h"
#include "issue/extractstore.h"
#include "issue/numbering.h"
#include "issue/tripcheck.h"
#include "store/dialect.h"
#include "store/documenttable.h"
#include "store/pendingdocuments.h"
#include "store/reconnect.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>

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

// A read of the store that failed, as the operator reads it: the server named when it cannot be
// reached, the engine's words otherwise.
QString readFailure(const store::Database &database, const QSqlError &error, const QString &action)
{
    const QString lost = store::lostServerMessage(database.connection(), error, action);
    if (!lost.isEmpty())
        return lost + kNothingStored;
    return QStringLiteral("No se pudo %1: %2%3").arg(action, error.text().trimmed(), kNothingStored);
}

// The chosen vehicle's papers as stored, the vehicle found by its plate as the issue screen's lookup
// finds it; none for a plate no vehicle has. Nothing when the read failed, with *error.
std::optional<QList<reference::PaperDate>> readVehiclePapers(const store::Database &database, const QString &placa,
                                                             QSqlError *error)
{
    QList<reference::PaperDate> papers;
    const bool read = store::readRetrying(database, [&](QSqlError *failure) {
        papers.clear();
        const QSqlDatabase db = database.connection();
        // A store opened read-only before it was upgraded may lack some of the papers' columns.
        const QSqlRecord columns = db.record(QStringLiteral("vehiculos"));
        QStringList kept;
        QList<reference::Paper> keptPapers;
        for (const reference::VehiclePaper &p : reference::vehiclePapers()) {
            if (columns.indexOf(QLatin1String(p.column)) >= 0) {
                kept << QLatin1String(p.column);
                keptPapers << p.paper;
            }
        }
        if (kept.isEmpty())
            return true;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT %1 FROM vehiculos WHERE %2 LIMIT 1")
                          .arg(kept.join(QLatin1Char(',')),
                               store::equalsCondition(QStringLiteral("vehiculos"), QStringLiteral("placa"))));
        query.addBindValue(placa);
        if (!query.exec()) {
            *failure = query.lastError();
            return false;
        }
        if (query.next()) {
            for (int i = 0; i < kept.size(); ++i)
                papers.append({ keptPapers.at(i), query.value(i).toString().trimmed() });
        }
        return true;
    }, error);
    if (!read)
        return std::nullopt;
    return papers;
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
    std::optional<Company> company;
    QSqlError companyError;
    store::readRetrying(m_database, [&](QSqlError *error) {
        company = readCompany(m_database, error);
        return !error->isValid();
    }, &companyError);
    // A company that could not be read is not missing.
    if (companyError.isValid())
        return refused(readFailure(m_database, companyError, QStringLiteral("leer la información de la empresa")));
    if (!company)
        return refused(QStringLiteral("Debe Registrar Informacion de la Empresa"));

    const bool modifying = !modifiedNumber.isEmpty();
    if (modifying && !isSoundExtractNumber(modifiedNumber.trimmed()))
        return refused(QStringLiteral("El extracto \"%1\" no tiene un número de 21 dígitos: su código QR y su documento "
                                      "no pueden coincidir. Genere un extracto nuevo con sus datos. No se guardó nada.")
                           .arg(modifiedNumber.trimmed()));

    // The papers of the vehicle and of the drivers against the trip's dates, before anything is made: a
    // setting that cannot be read is never guessed, since it decides whether the issue may go on.
    const base::WatchSettings watch = base::WatchSettings::load(m_ruta);
    if (!watch.onIssueProblem.isEmpty() || !watch.daysProblem.isEmpty())
        return refused((watch.onIssueProblem.isEmpty() ? watch.daysProblem : watch.onIssueProblem) + kNothingStored);
    TripPapers trip;
    trip.placa = form.values.placa.trimmed();
    QSqlError papersError;
    const std::optional<QList<reference::PaperDate>> vehiclePapers =
        readVehiclePapers(m_database, form.values.placa, &papersError);
    if (!vehiclePapers)
        return refused(readFailure(m_database, papersError, QStringLiteral("leer los documentos del vehículo")));
    trip.vehicle = *vehiclePapers;
    for (const store::DriverGroup &driver : form.conductores) {
        if (!driver.isEmpty())
            trip.drivers.append({ driver.cedula.trimmed(), driver.nombre.trimmed(), driver.vigencia.trimmed() });
    }
    const TripCheck tripCheck = checkTrip(trip, form.values.fecha_inicial, form.values.fecha_final, watch.onIssue);
    if (tripCheck.blocks)
        return refused(tripCheck.message());
    // Declining stores nothing and needs no further message.
    if (!tripCheck.clean() && !m_steps.confirm(tripCheck.message()))
        return refused(QString());
    const QString warningNote = tripCheck.clean() ? QString() : tripCheck.actNote();

    const bool queuesPublication = queuesPublicationWithDocument(m_database, m_ruta);
    ExtractStore extracts(m_database);
    for (int attempt = 0; attempt < ExtractStore::kNumberAttempts; ++attempt) {
        QString number = modifiedNumber.trimmed();
        std::optional<QString> counter;
        QString consecutive;
        if (!modifying) {
            QSqlError counterError;
            store::readRetrying(m_database, [&](QSqlError *error) {
                counter = extracts.readCounter(error);
                return counter.has_value();
            }, &counterError);
            if (!counter) {
                const QString lost =
                    store::lostServerMessage(m_database.connection(), counterError, QStringLiteral("leer el consecutivo"));
                return refused(!lost.isEmpty() ? lost + kExtractNotStored
                                               : QStringLiteral("No se pudo leer el consecutivo de los extractos: no se "
                                                                "guardó el extracto. Intente de nuevo; si se repite, "
                                                                "revise la base de datos."));
            }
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
        // its QR code drawn and decoded meanwhile, and the rename waits for both. With a server the
        // commit stores the document's bytes too, so it waits for its code as well.
        const bool inDatabase = store::keepsDocuments(m_database.connection());
        const ExtractStore::CommitGate gate = [&maker, inDatabase] {
            return (inDatabase ? maker.confirmed() : maker.complete()) ? QString() : maker.message() + kExtractNotStored;
        };
        extracts.storeDocumentWithNextWrite(maker.document().bytes());
        extracts.queuePublicationWithNextWrite(queuesPublication);
        extracts.clearMarksWithNextWrite(m_placedDocuments);
        extracts.noteWarningWithNextWrite(warningNote);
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
        case ExtractStore::Outcome::CommitUnanswered: {
            // The server is asked, on a connection made again, before the operator is told anything: a save
            // it stored is the operator's saved extract, whose document takes its place as usual.
            const store::CommitCheck check =
                store::checkCommitted(m_database, modifying ? store::ActKind::Modification : store::ActKind::Issue,
                                      number, maker.document().sha256(), inDatabase);
            if (check.committed == store::Committed::No)
                return refused(extracts.message() + QStringLiteral("\nNo se guardó el extracto: pulse GRABAR de nuevo."));
            if (check.committed == store::Committed::Unknown)
                return refused(check.message);
            store::writeHeadFile(m_database.connection());
            break;
        }
        }
        m_placedDocuments.clear();

        // The copies of the code before wait for theirs, so the three files come from one issue; they
        // wait for the commit too, so they never show a number that was not stored.
        if (m_codeCopies.valid())
            m_codeCopies.wait();
        m_codeCopies = writeCodeCopies(m_ruta, maker.code());
        IssueResult result;
        result.number = number;
        const bool placed = maker.place(m_publication);
        if (placed || inDatabase) {
            // With a server nothing was marked: the document is stored with the row.
            if (placed && !inDatabase)
                m_placedDocuments.append(number);
            result.outcome = IssueResult::Outcome::Saved;
            result.page = maker.page();
            result.routeAsDrawn = maker.document().routeAsDrawn();
            if (!placed)
                result.message = QStringLiteral("El extracto %1 quedó guardado con su documento PDF en la base de "
                                                "datos, pero la copia de este equipo no se pudo escribir en %2:\n%3\n"
                                                "El programa la escribirá de nuevo cuando se necesite.")
                                     .arg(number, QDir::toNativeSeparators(maker.document().path()), maker.message());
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
