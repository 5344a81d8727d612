#include "issue/documentverdict.h"

namespace zolb::issue {

DocumentVerdict judgeDocument(const document::DocumentCheck &checker, const ArchivedDocument &document,
                              const QString &address, const store::ActLookup &recorded, RecordEnd &end)
{
    DocumentVerdict verdict;
    const document::DocumentInspection inspection = document.bytes
        ? checker.inspect(*document.bytes, document.where, document.nzolb, address)
        : document::DocumentInspection { document.unread, std::nullopt, {} };
    const bool whole = inspection.check.ok();
    verdict.problem = whole ? QString() : inspection.check.detail;
    verdict.why = QStringLiteral("documento defectuoso o ausente, rehecho por la verificación del archivo");
    if (whole) {
        verdict.signature = inspection.signature;
        if (inspection.signature.status == document::SignatureState::Unsigned)
            verdict.unsignedDocument = true;
        else if (inspection.signature.status != document::SignatureState::Valid)
            verdict.problem = QStringLiteral("su firma digital no vale: %1").arg(inspection.signature.detail);
    }
    const qint64 recordedSeq = recorded.found ? recorded.seq : 0;
    // A whole document of this extract that names the act before its own was made while the record
    // was kept: its own act must follow, whatever else is wrong with it.
    // When its act is gone, that is the finding rather than the file.
    const std::optional<document::PreviousAct> &named = inspection.previousAct;
    const bool actGone = named && !end.documentFollows(document.where, document.nzolb, *named, recordedSeq);
    verdict.recordEndProblems = end.takeProblems();
    if (recorded.readFailed)
        appendNew(verdict.recordEndProblems,
                  { QStringLiteral("no se pudo leer en el registro de actos el acto de %1").arg(document.nzolb) });
    if (!recorded.found) {
        verdict.withoutActs = !named && !recorded.readFailed;
    } else if (!actGone && verdict.problem.isEmpty() && !recorded.sha256Pdf.isEmpty()
               && document::sha256Hex(*document.bytes) != recorded.sha256Pdf) {
        verdict.problem = QStringLiteral("el PDF fue alterado fuera del programa: no es el documento de su último acto "
                                         "registrado");
        verdict.why = QStringLiteral("documento alterado fuera del programa, rehecho por la verificación del archivo");
    }
    return verdict;
}

} // namespace zolb::issue
