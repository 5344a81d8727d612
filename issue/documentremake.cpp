#include "issue/documentremake.h"

#include "delivery/publicationservice.h"
#include "document/documentarchive.h"
#include "document/documentcheck.h"
#include "document/documentsettings.h"
#include "document/extractdocument.h"
#include "document/pdfprinter.h"
#include "document/pdfsigner.h"
#include "document/qrrun.h"
#include "document/scratchpdf.h"
#include "issue/company.h"
#include "issue/documentmaker.h"
#include "issue/numbering.h"
#include "store/actlog.h"
#include "store/dialect.h"
#include "store/documenttable.h"
#include "store/pendingdocuments.h"
#include "store/publicationqueue.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

namespace zolb::issue {

namespace {

// The extract's document is in its place and is the very file its last act recorded: the save
// placed it and only the clearing of its mark was still to come.
bool documentInPlace(const store::Database &database, const QString &ruta, const QString &nzolb)
{
    const QString path = document::ExtractDocument::documentPath(ruta, nzolb);
    if (!QFileInfo(path).isFile())
        return false;
    const QString recorded = store::lastDocumentHash(database.connection(), nzolb);
    return !recorded.isEmpty() && recorded == store::fileSha256(path);
}

// The document of a stored extract made from its row alone, as a save makes it: the company as the
// store holds it now, signed with the certificate's password from ZOLB_CLAVE_CERTIFICADO, checked.
bool makeFromRow(const store::Database &database, const QString &nzolb, const base::InstallationSettings &settings,
                 DocumentMaker &maker, std::unique_ptr<document::PdfSigner> &signer, QString *problem)
{
    const std::optional<store::ExtractRecord> record = store::readExtract(database, nzolb);
    if (!record) {
        *problem = QStringLiteral("el extracto no está en la base de datos");
        return false;
    }
    if (!isSoundExtractNumber(nzolb)) {
        *problem = QStringLiteral("su número no es de 21 dígitos, su código QR no puede llevar a su documento");
        return false;
    }
    const std::optional<Company> company = readCompany(database);
    if (!company) {
        *problem = QStringLiteral("no hay datos de la empresa que el documento nombra (tabla empresa)");
        return false;
    }
    // Nobody is asked here: an unattended run takes the certificate's password from the environment.
    if (!settings.certificateFile.isEmpty()) {
        if (!qEnvironmentVariableIsSet(base::kCertificatePasswordVariable)) {
            *problem = QStringLiteral("el documento debe firmarse y falta la clave del certificado en la variable %1")
                           .arg(QLatin1String(base::kCertificatePasswordVariable));
            return false;
        }
        signer = document::PdfSigner::load(settings.certificateFile,
                                           qEnvironmentVariable(base::kCertificatePasswordVariable), problem);
        if (!signer)
            return false;
    }
    maker.setSigner(signer.get());
    if (!maker.begin(*record, *company) || !maker.finish()) {
        *problem = maker.message();
        return false;
    }
    return true;
}

// What a server holds for one extract's document: the stored bytes' hash and the newest act that made a
// document of it.
struct RecordState {
    bool read = false;
    QString storedSha;
    qint64 actSeq = 0;
    QString actSha;
    // The document of record is stored and is the one its last act made (or no act names one: an
    // extract stored before the record of acts was kept).
    bool whole() const { return !storedSha.isEmpty() && (actSha.isEmpty() || actSha == storedSha); }
};

RecordState recordState(const QSqlDatabase &db, const QString &nzolb)
{
    RecordState state;
    const store::StoredDocument stored = store::readStoredDocument(db, nzolb);
    const store::ActLookup act = store::lastDocumentActOf(db, nzolb);
    if (stored.status == store::StoredDocument::Status::Failed || act.readFailed)
        return state;
    state.read = true;
    // Bytes edited in the table beside their hash are not the document the hash vouches for.
    if (store::sha256Of(stored.bytes) == stored.sha256)
        state.storedSha = stored.sha256;
    state.actSeq = act.found ? act.seq : 0;
    state.actSha = act.found ? act.sha256Pdf : QString();
    return state;
}

// A document the database holds whole: its mark, if any, is cleared and this computer's copy put right.
bool settleStored(const store::Database &database, const QString &ruta, const QString &nzolb, QString *problem)
{
    QSqlError error;
    if (!store::clearDocumentsPending(database.connection(), { nzolb }, &error)) {
        *problem = QStringLiteral("no se pudo quitar su marca de documento pendiente: %1").arg(error.text().trimmed());
        return false;
    }
    const document::DocumentArchive::Copy copy = document::DocumentArchive(database, ruta).ensureLocalCopy(nzolb);
    if (copy.ok())
        return true;
    *problem = copy.message;
    return false;
}

// At start with a server, a pending mark needs no remaking when the database holds the document
// whole or another program has claimed it.
bool settledOnServer(const store::Database &database, const QString &ruta, const QString &nzolb)
{
    const store::DocumentClaim claim(database.connection(), nzolb);
    if (!claim.held())
        return !claim.error().isValid();
    const RecordState state = recordState(database.connection(), nzolb);
    if (!state.read || !state.whole())
        return false;
    QString ignored; // a copy that cannot be written now is written when it is needed
    settleStored(database, ruta, nzolb, &ignored);
    return true;
}

} // namespace

bool remakeDocument(const store::Database &database, const QString &ruta,
                    const base::InstallationSettings &settings, const QString &nzolb, QString *problem,
                    const QString &why, delivery::PublicationService *publication)
{
    if (store::keepsDocuments(database.connection())) {
        switch (remakeOnServer(database, ruta, settings, nzolb, problem, why, publication)) {
        case ServerRemake::Made:
        case ServerRemake::FoundStored:
            return true;
        case ServerRemake::ClaimedByAnother:
            *problem = QStringLiteral("otro programa está haciendo este documento en este momento");
            return false;
        case ServerRemake::Failed:
            return false;
        }
    }
    DocumentMaker maker(database, ruta, settings);
    std::unique_ptr<document::PdfSigner> signer;
    if (!makeFromRow(database, nzolb, settings, maker, signer, problem))
        return false;
    // Recorded before the rename: a document in place always has its act.
    QSqlDatabase db = database.connection();
    QSqlError error;
    if (!store::recordAct(db, store::ActKind::Publication, nzolb, store::publicationDetail(why),
                          maker.document().sha256(), &error)) {
        maker.discard();
        *problem = QStringLiteral("no se pudo anotar el documento en el registro de actos: %1").arg(error.text());
        return false;
    }
    if (!maker.place(publication)) {
        *problem = maker.message();
        return false;
    }
    store::clearDocumentPending(database.connection(), nzolb);
    return true;
}

ServerRemake remakeOnServer(const store::Database &database, const QString &ruta,
                            const base::InstallationSettings &settings, const QString &nzolb, QString *problem,
                            const QString &why, delivery::PublicationService *publication)
{
    QSqlDatabase db = database.connection();
    const store::DocumentClaim claim(db, nzolb);
    if (!claim.held()) {
        if (!claim.error().isValid())
            return ServerRemake::ClaimedByAnother;
        *problem = QStringLiteral("no se pudo pedir el documento al servidor: %1").arg(claim.error().text().trimmed());
        return ServerRemake::Failed;
    }
    const RecordState before = recordState(db, nzolb);
    if (!before.read) {
        *problem = QStringLiteral("no se pudo leer de la base de datos el documento ni sus actos");
        return ServerRemake::Failed;
    }
    // Another program stored it, or made it again, before the claim: this computer only needs its copy.
    if (before.whole())
        return settleStored(database, ruta, nzolb, problem) ? ServerRemake::FoundStored : ServerRemake::Failed;

    DocumentMaker maker(database, ruta, settings);
    std::unique_ptr<document::PdfSigner> signer;
    if (!makeFromRow(database, nzolb, settings, maker, signer, problem))
        return ServerRemake::Failed;
    const bool queuesPublication = queuesPublicationWithDocument(database, ruta);
    // The bytes, their act, the clearing of the mark and the publication queue go together, and only if
    // nobody stored a document of this extract while it was made.
    QSqlError error;
    if (!store::beginCounterWrite(db, &error)) {
        maker.discard();
        *problem = QStringLiteral("no se pudo escribir en la base de datos: %1").arg(error.text().trimmed());
        return ServerRemake::Failed;
    }
    auto rollback = [&](const QString &why) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        maker.discard();
        *problem = why;
        return ServerRemake::Failed;
    };
    const RecordState now = recordState(db, nzolb);
    if (!now.read)
        return rollback(QStringLiteral("no se pudo leer de la base de datos el documento ni sus actos"));
    if (now.storedSha != before.storedSha || now.actSeq != before.actSeq) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        maker.discard();
        return settleStored(database, ruta, nzolb, problem) ? ServerRemake::FoundStored : ServerRemake::Failed;
    }
    if (!store::putDocument(db, nzolb, maker.document().bytes(), &error)
        || !store::appendAct(db, store::ActKind::Publication, nzolb, store::publicationDetail(why),
                             maker.document().sha256(), &error)
        || !store::clearDocumentsPending(db, { nzolb }, &error)
        || (queuesPublication && !store::queuePublication(db, nzolb)))
        return rollback(QStringLiteral("no se pudo guardar el documento en la base de datos: %1")
                            .arg(error.text().trimmed()));
    QSqlQuery commit(db);
    if (!commit.exec(QStringLiteral("COMMIT")))
        return rollback(QStringLiteral("la base de datos no confirmó el documento: %1")
                            .arg(commit.lastError().text().trimmed()));
    store::writeHeadFile(db);
    // Stored: a copy that cannot be written here is written again from the database when needed.
    maker.place(publication);
    return ServerRemake::Made;
}

RemakeReport remakePendingDocuments(const store::Database &database, const QString &ruta,
                                    const base::InstallationSettings &settings,
                                    delivery::PublicationService *publication)
{
    RemakeReport report;
    const QString why = QStringLiteral("documento pendiente de un guardado interrumpido");
    const bool server = store::keepsDocuments(database.connection());
    for (const QString &nzolb : store::pendingDocuments(database.connection())) {
        QString problem;
        if (server) {
            switch (remakeOnServer(database, ruta, settings, nzolb, &problem, why, publication)) {
            case ServerRemake::Made:
                report.made.append(nzolb);
                break;
            case ServerRemake::FoundStored:
                report.foundStored.append(nzolb);
                break;
            case ServerRemake::ClaimedByAnother:
                break; // the program that holds it makes it and records it
            case ServerRemake::Failed:
                report.failures.append(QStringLiteral("%1: %2").arg(nzolb, problem));
                break;
            }
        } else if (remakeDocument(database, ruta, settings, nzolb, &problem, why, publication)) {
            report.made.append(nzolb);
        } else {
            report.failures.append(QStringLiteral("%1: %2").arg(nzolb, problem));
        }
    }
    return report;
}

QString remakeDocumentsAtStart(const store::Database &database, const QString &ruta,
                               delivery::PublicationService *publication)
{
    document::removeAbandonedScratchFiles(QDir(ruta).filePath(document::kPdfFolder));
    qsizetype pending = 0;
    const bool server = store::keepsDocuments(database.connection());
    for (const QString &nzolb : store::pendingDocuments(database.connection())) {
        // With a server only a document the database lacks is made again, and only by the program
        // that claims it; one stored meanwhile at most gets this computer's copy.
        if (server) {
            if (!settledOnServer(database, ruta, nzolb))
                ++pending;
            continue;
        }
        if (!documentInPlace(database, ruta, nzolb) || !store::clearDocumentPending(database.connection(), nzolb))
            ++pending;
        else if (publication) // placed by a program that may have stopped before it was queued
            publication->publish(nzolb);
    }
    if (pending == 0)
        return {};
    const document::DocumentSettings settings = document::loadDocumentSettings(ruta, document::QrHost::Save);
    if (!settings)
        return QStringLiteral("Hay %1 extractos guardados sin su documento PDF, y no se pueden hacer ahora:\n%2")
            .arg(pending)
            .arg(settings.problem);
    const RemakeReport report = remakePendingDocuments(database, ruta, *settings.settings, publication);
    if (report.failures.isEmpty())
        return {};
    return QStringLiteral("No se pudo hacer el documento PDF de %1 extractos guardados:\n%2\n"
                          "Corrija la causa y reinicie el programa, o ejecute \"zolb --verificar --reparar\".")
        .arg(report.failures.size())
        .arg(report.failures.mid(0, 10).join(QLatin1Char('\n')));
}

} // namespace zolb::issue
