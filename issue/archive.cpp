/*
 * Remakes and checks the PDF documents of stored extracts. remakeDocument rebuilds one document
 * from its database row: it makes the QR code, loads a signer when a certificate is configured,
 * prepares the document, records a publication act carrying its hash, places it and clears the
 * extract's pending mark. remakeDocumentsAtStart removes leftover scratch files, clears the
 * pending marks whose document is already in place and matches its last act, and remakes the rest.
 * checkArchive checks the act chain, then each stored number's document, signature and recorded
 * hash, and remakes failures when repair is asked for.
 */
#include "issue/archive.h"

#include "issue/extractdocument.h"
#include "issue/numbering.h"
#include "issue/pagevalues.h"
#include "output/documentcheck.h"
#include "output/pdfprinter.h"
#include "output/pdfsigner.h"
#include "output/qrrun.h"
#include "output/scratchpdf.h"
#include "store/actlog.h"
#include "store/pendingdocuments.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace zolb::issue {

namespace {

// Takes the first company row by rowid. An empty Company comes back when the query fails or the
// table is empty.
Company storedCompany(const store::Database &database)
{
    QSqlQuery query(database.connection());
    if (query.exec(QStringLiteral("SELECT razon, nit FROM empresa ORDER BY rowid LIMIT 1")) && query.next())
        return { query.value(0).toString(), query.value(1).toString() };
    return {};
}

// The number derived from nzolb wins. Otherwise the first contract of the contracting party's nit
// is used, and an empty string when there is none.
QString storedContractNumber(const store::Database &database, const store::ExtractRecord &record)
{
    const QString fromNumber = contractNumberOf(record.nzolb);
    if (!fromNumber.isEmpty())
        return fromNumber;
    QSqlQuery query(database.connection());
    query.prepare(QStringLiteral("SELECT contrato FROM contratante WHERE nit = ? ORDER BY rowid LIMIT 1"));
    query.addBindValue(record.nit_ct);
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

// When the query fails, *failed is set and the list comes back empty, so the walk checks nothing.
QStringList storedNumbers(const store::Database &database, bool *failed)
{
    QStringList numbers;
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    *failed = !query.exec(QStringLiteral("SELECT nzolb FROM zolb ORDER BY nzolb"));
    while (!*failed && query.next())
        numbers.append(query.value(0).toString());
    return numbers;
}

// The extract's document is in its place and is the very file its last act recorded: the save
// placed it and only the clearing of its mark was still to come.
bool documentInPlace(const store::Database &database, const QString &ruta, const QString &nzolb)
{
    // An empty recorded hash never matches, so an extract with no act is remade rather than
    // trusted.
    const QString path = ExtractDocument::documentPath(ruta, nzolb);
    if (!QFileInfo(path).isFile())
        return false;
    const QString recorded = store::lastDocumentHash(database.connection(), nzolb);
    return !recorded.isEmpty() && recorded == store::fileSha256(path);
}

} // namespace

// The company as the store holds it now, not as it was when the extract was saved.
output::DatosExtracto storedExtractPage(const store::Database &database, const store::ExtractRecord &record)
{
    return pageValues(record, storedCompany(database), storedContractNumber(database, record));
}

bool remakeDocument(const store::Database &database, const QString &ruta,
                    const output::InstallationSettings &settings, const QString &nzolb, QString *problem,
                    const QString &why)
{
    const std::optional<store::ExtractRecord> record = store::readExtract(database, nzolb);
    if (!record) {
        *problem = QStringLiteral("el extracto no está en la base de datos");
        return false;
    }
    // Checked before the QR run, because the QR code's address must lead to this document.
    if (!isSoundExtractNumber(nzolb)) {
        *problem = QStringLiteral("su número no es de 21 dígitos, su código QR no puede llevar a su documento");
        return false;
    }
    // The QR code gets the bare Save host, the same form a save writes.
    const output::QrResult qr = output::QrRun(ruta, settings).run(nzolb, output::QrHost::Save);
    if (!qr) {
        *problem = qr.message;
        return false;
    }
    output::DatosExtracto page = storedExtractPage(database, *record);
    page.qrCode = qr.image;
    ExtractDocument document(ruta, settings);
    // Nobody is asked here: an unattended run takes the certificate's password from the environment.
    std::unique_ptr<output::PdfSigner> signer;
    if (!settings.certificateFile.isEmpty()) {
        // The variable is checked before loading, so a missing password is reported by the
        // variable's name.
        if (!qEnvironmentVariableIsSet(output::kCertificatePasswordVariable)) {
            *problem = QStringLiteral("el documento debe firmarse y falta la clave del certificado en la variable %1")
                           .arg(QLatin1String(output::kCertificatePasswordVariable));
            return false;
        }
        // On failure load leaves its reason in *problem, which is returned as is.
        signer = output::PdfSigner::load(settings.certificateFile,
                                         qEnvironmentVariable(output::kCertificatePasswordVariable), problem);
        if (!signer)
            return false;
        document.setSigner(signer.get());
    }
    if (!document.prepare(page, qr.address)) {
        *problem = document.message();
        return false;
    }
    // Recorded before the rename: a document in place always has its act.
    QSqlDatabase db = database.connection();
    QSqlError error;
    // The act carries the hash of the prepared document. If recording fails, the prepared document
    // is discarded, so no document is placed without its act.
    if (!store::recordAct(db, store::ActKind::Publication, nzolb, store::publicationDetail(why), document.sha256(),
                          &error)) {
        document.discard();
        *problem = QStringLiteral("no se pudo anotar el documento en el registro de actos: %1").arg(error.text());
        return false;
    }
    // If placing fails here, the act is already recorded and the pending mark is not cleared.
    if (!document.place()) {
        *problem = document.message();
        return false;
    }
    store::clearDocumentPending(database.connection(), nzolb);
    return true;
}

RemakeReport remakePendingDocuments(const store::Database &database, const QString &ruta,
                                    const output::InstallationSettings &settings)
{
    RemakeReport report;
    // Each pending number is tried on its own. A failure is listed as "<number>: <why>" and the
    // rest still run.
    for (const QString &nzolb : store::pendingDocuments(database.connection())) {
        QString problem;
        if (remakeDocument(database, ruta, settings, nzolb, &problem,
                           QStringLiteral("documento pendiente de un guardado interrumpido")))
            report.made.append(nzolb);
        else
            report.failures.append(QStringLiteral("%1: %2").arg(nzolb, problem));
    }
    return report;
}

QString remakeDocumentsAtStart(const store::Database &database, const QString &ruta)
{
    // Leftover scratch files are removed before any pending document is looked at.
    output::removeAbandonedScratchFiles(QDir(ruta).filePath(output::kPdfFolder));
    qsizetype pending = 0;
    for (const QString &nzolb : store::pendingDocuments(database.connection())) {
        // A document already in place that matches its last act only needs its mark cleared. Every
        // other case, including a failed clear, still counts as pending.
        if (!documentInPlace(database, ruta, nzolb) || !store::clearDocumentPending(database.connection(), nzolb))
            ++pending;
    }
    // Nothing pending: no settings are loaded and no message is returned.
    if (pending == 0)
        return {};
    // Settings are loaded only when something must be made. When they cannot be loaded, the
    // message gives the pending count and why.
    const output::DocumentSettings settings = output::loadDocumentSettings(ruta, output::QrHost::Save);
    if (!settings)
        return QStringLiteral("Hay %1 extractos guardados sin su documento PDF, y no se pueden hacer ahora:\n%2")
            .arg(pending)
            .arg(settings.problem);
    const RemakeReport report = remakePendingDocuments(database, ruta, *settings.settings);
    if (report.failures.isEmpty())
        return {};
    // The message gives the full count but lists at most the first ten failures.
    return QStringLiteral("No se pudo hacer el documento PDF de %1 extractos guardados:\n%2\n"
                          "Corrija la causa y reinicie el programa, o ejecute \"zolb --verificar --reparar\".")
        .arg(report.failures.size())
        .arg(report.failures.mid(0, 10).join(QLatin1Char('\n')));
}

bool ArchiveReport::sound() const
{
    // A repaired finding does not count against soundness. A store failure, unreadable acts, a
    // chain break or an unchecked walk always does.
    if (storeFailed || actsUnreadable || chainBreak || !notChecked.isEmpty())
        return false;
    for (const ArchiveFinding &finding : findings) {
        if (!finding.repaired)
            return false;
    }
    return true;
}

ArchiveReport checkArchive(const store::Database &database, const QString &ruta,
                           const output::InstallationSettings &settings, bool repair,
                           const std::function<void(int done, int total)> &progress,
                           const std::function<void(const ArchiveFinding &)> &onFinding,
                           const std::function<void(const QString &, const output::SignatureState &)> &onSignature)
{
    ArchiveReport report;
    // Scratch files are removed only when repairing.
    if (repair)
        output::removeAbandonedScratchFiles(QDir(ruta).filePath(output::kPdfFolder));
    const store::ChainCheck chain = store::checkActChain(database.connection());
    report.actsUnreadable = chain.readFailed;
    report.acts = chain.entries;
    report.chainBreak = chain.firstBreak;
    // The numbers come in nzolb order, and each one's progress is reported against their total.
    const QStringList numbers = storedNumbers(database, &report.storeFailed);
    const int total = int(numbers.size());
    const output::DocumentCheck checker; // one QR reader for the whole walk
    // Every document would look defective and be remade for nothing.
    report.notChecked = checker.unavailable();
    if (!report.notChecked.isEmpty())
        return report;
    for (const QString &nzolb : numbers) {
        const QString path = ExtractDocument::documentPath(ruta, nzolb);
        const QString address = output::verificationAddress(settings, output::QrHost::Save, nzolb);
        const output::DocumentCheckResult check = checker.check(path, nzolb, address);
        ++report.checked;
        QString problem = check ? QString() : check.detail;
        QString why = QStringLiteral("documento defectuoso o ausente, rehecho por la verificación del archivo");
        // The signature is read only for a document that passes the check. Unsigned is counted,
        // not treated as a problem, and any other status that is not Valid becomes the problem.
        if (check) {
            const output::SignatureState signature = output::readSignature(path);
            if (signature.status == output::SignatureState::Unsigned)
                ++report.unsignedDocuments;
            else if (signature.status != output::SignatureState::Valid)
                problem = QStringLiteral("su firma digital no vale: %1").arg(signature.detail);
            if (onSignature)
                onSignature(nzolb, signature);
        }
        // A number with no recorded act only raises withoutActs. The bytes are compared with the
        // recorded hash only when nothing else is wrong and that hash is not empty.
        const auto recorded = chain.lastDocumentHash.constFind(nzolb);
        if (recorded == chain.lastDocumentHash.cend()) {
            ++report.withoutActs;
        } else if (problem.isEmpty() && !recorded->isEmpty() && store::fileSha256(path) != *recorded) {
            problem = QStringLiteral("el PDF fue alterado fuera del programa: no es el documento de su último acto "
                                     "registrado");
            why = QStringLiteral("documento alterado fuera del programa, rehecho por la verificación del archivo");
        }
        // With repair, the finding records whether the remake worked and, if not, why. The reason
        // given to the remake depends on whether the file was altered or defective.
        if (!problem.isEmpty()) {
            ArchiveFinding finding { nzolb, problem, false, {} };
            if (repair)
                finding.repaired = remakeDocument(database, ruta, settings, nzolb, &finding.repairProblem, why);
            report.findings.append(finding);
            if (onFinding)
                onFinding(finding);
        }
        // Progress is reported once per number, after its finding, if any.
        if (progress)
            progress(report.checked, total);
    }
    return report;
}

} // namespace zolb::issue
