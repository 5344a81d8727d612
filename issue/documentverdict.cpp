#include "issue/documentverdict.h"

#include <QCryptographicHash>

namespace zolb::issue {

DocumentVerdict judgeDocument(const document::DocumentCheck &checker, const ArchivedDocument &document,
                              const QString &address, const store::ChainCheck::DocumentAct *recorded,
                              RecordEnd &end)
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
    const qint64 recordedSeq = recorded ? recorded->seq : 0;
    // A whole document of this extract that names the act before its own was made while the record
    // was kept: its own act must follow, whatever else is wrong with it.
    // When its act is gone, that is the finding rather than the file.
    const std::optional<document::PreviousAct> &named = inspection.previousAct;
    const bool actGone = named && !end.documentFollows(document.where, document.nzolb, *named, recordedSeq);
    verdict.recordEndProblems = end.takeProblems();
    if (!recorded) {
        verdict.withoutActs = !named;
    } else if (!actGone && verdict.problem.isEmpty() && !recorded->sha256Pdf.isEmpty()
               && QString::fromLatin1(QCryptographicHash::hash(*document.bytes, QCryptographicHash::Sha256).toHex())
                   != recorded->sha256Pdf) {
        verdict.problem = QStringLiteral("el PDF fue alterado fuera del programa: no es el documento de su último acto "
                                         "registrado");
        verdict.why = QStringLiteral("documento alterado fuera del programa, rehecho por la verificación del archivo");
    }
    return verdict;
}

} // namespace zolb::issue
