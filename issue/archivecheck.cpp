#include "issue/archivecheck.h"
#include "issue/documentremake.h"

#include "delivery/publicationservice.h"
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
#include "store/pendingdocuments.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

namespace zolb::issue {

namespace {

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

// The end of the record of acts, compared with what was written outside it: the act each document
// names as the one before its own, and the head file. Every lookup asks the store as it is now, so
// an act recorded by a save that runs beside the check is never taken for a missing one.
class RecordEnd
{
public:
    explicit RecordEnd(const QSqlDatabase &db) : m_db(db) {}

    // A document that names an act before its own: that act is still there, with its hash, and so
    // is a later act that made this document. recordedSeq: the extract's last act that made its
    // document, as the chain was read (0: none).
    bool documentFollows(const QString &path, const QString &nzolb, const document::PreviousAct &named,
                         qint64 recordedSeq)
    {
        const QString who = QStringLiteral("el documento %1").arg(shown(path));
        checkNamed(who, named.seq, named.hash);
        if (recordedSeq > named.seq)
            return true;
        const store::ActLookup own = store::lastDocumentActOf(m_db, nzolb);
        if (own.found && own.seq > named.seq)
            return true;
        if (own.readFailed)
            return problem(QStringLiteral("no se pudo leer en el registro de actos el acto de %1").arg(nzolb));
        const QString when = named.seq == 0 ? QStringLiteral("cuando el registro estaba vacío")
                                            : QStringLiteral("después de la entrada %1").arg(named.seq);
        return problem(QStringLiteral("%1 se hizo %2, pero el registro ya no tiene el acto que lo hizo: fue borrado")
                           .arg(who, when));
    }

    // The head file, read before the record: the act it names is there, and the record goes at least
    // that far. Returns a note when there is nothing to compare.
    QString checkHead(const store::HeadFile &head)
    {
        const QString name = shown(head.path);
        switch (head.status) {
        case store::HeadFile::None:
            return {};
        case store::HeadFile::Missing:
            return QStringLiteral("Todavía no hay archivo de cabeza del registro de actos (%1): el programa lo escribe "
                                  "con el próximo acto.")
                .arg(name);
        case store::HeadFile::OtherStore:
            return QStringLiteral("El archivo de cabeza %1 es de otra base de datos (%2): el programa lo reescribe con "
                                  "el próximo acto.")
                .arg(name, head.store);
        case store::HeadFile::Unreadable:
            problem(QStringLiteral("el archivo de cabeza %1 no se puede leer: fue modificado fuera del programa").arg(name));
            return {};
        case store::HeadFile::Read:
            break;
        }
        const std::optional<store::ActAnchor> newest = store::newestAct(m_db);
        if (!newest) {
            problem(QStringLiteral("no se pudo leer la última entrada del registro de actos"));
            return {};
        }
        if (newest->seq < head.head.seq) {
            const QString missing = newest->seq + 1 == head.head.seq
                ? QStringLiteral("falta la entrada %1").arg(head.head.seq)
                : QStringLiteral("faltan las entradas %1 a %2").arg(newest->seq + 1).arg(head.head.seq);
            problem(QStringLiteral("el archivo de cabeza %1 nombra la entrada %2, pero el registro %3: %4, borradas del "
                                   "final del registro")
                        .arg(name)
                        .arg(head.head.seq)
                        .arg(newest->seq == 0 ? QStringLiteral("está vacío")
                                              : QStringLiteral("termina en la entrada %1").arg(newest->seq))
                        .arg(missing));
            return {};
        }
        checkNamed(QStringLiteral("el archivo de cabeza %1").arg(name), head.head.seq, head.head.hash);
        return {};
    }

    const QStringList &problems() const { return m_problems; }

private:
    static QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

    bool problem(const QString &text)
    {
        if (!m_problems.contains(text))
            m_problems.append(text);
        return false;
    }

    void checkNamed(const QString &who, qint64 seq, const QString &hash)
    {
        if (seq <= 0)
            return;
        const store::ActLookup named = store::actAt(m_db, seq);
        if (named.readFailed)
            problem(QStringLiteral("no se pudo leer la entrada %1 del registro de actos").arg(seq));
        else if (!named.found)
            problem(QStringLiteral("%1 nombra la entrada %2, que el registro ya no tiene").arg(who).arg(seq));
        else if (named.hash != hash)
            problem(QStringLiteral("%1 nombra la entrada %2 con otra huella que la que el registro guarda: el registro "
                                   "fue rehecho desde ahí")
                        .arg(who)
                        .arg(seq));
    }

    QSqlDatabase m_db;
    QStringList m_problems;
};

} // namespace

bool ArchiveReport::sound() const
{
    if (storeFailed || actsUnreadable || chainBreak || !notChecked.isEmpty() || !recordEndProblems.isEmpty())
        return false;
    for (const ArchiveFinding &finding : findings) {
        if (!finding.repaired)
            return false;
    }
    return true;
}

ArchiveReport checkArchive(const store::Database &database, const QString &ruta,
                           const base::InstallationSettings &settings, bool repair,
                           const std::function<void(int done, int total)> &progress,
                           const std::function<void(const ArchiveFinding &)> &onFinding,
                           const std::function<void(const QString &, const document::SignatureState &)> &onSignature)
{
    ArchiveReport report;
    if (repair)
        document::removeAbandonedScratchFiles(QDir(ruta).filePath(document::kPdfFolder));
    // The head file before the record: an act a save records meanwhile is then in the record too.
    const store::HeadFile head = store::readHeadFile(database.connection());
    const store::ChainCheck chain = store::checkActChain(database.connection());
    report.actsUnreadable = chain.readFailed;
    report.acts = chain.entries;
    report.chainBreak = chain.firstBreak;
    RecordEnd end(database.connection());
    report.headFileNote = end.checkHead(head);
    const QStringList numbers = storedNumbers(database, &report.storeFailed);
    const int total = int(numbers.size());
    const document::DocumentCheck checker; // one QR reader for the whole walk
    // Every document would look defective and be remade for nothing.
    report.notChecked = checker.unavailable();
    if (!report.notChecked.isEmpty())
        return report;
    for (const QString &nzolb : numbers) {
        const QString path = document::ExtractDocument::documentPath(ruta, nzolb);
        const QString address = document::verificationAddress(settings, document::QrHost::Save, nzolb);
        const document::DocumentCheckResult check = checker.check(path, nzolb, address);
        ++report.checked;
        QString problem = check ? QString() : check.detail;
        QString why = QStringLiteral("documento defectuoso o ausente, rehecho por la verificación del archivo");
        if (check) {
            const document::SignatureState signature = document::readSignature(path);
            if (signature.status == document::SignatureState::Unsigned)
                ++report.unsignedDocuments;
            else if (signature.status != document::SignatureState::Valid)
                problem = QStringLiteral("su firma digital no vale: %1").arg(signature.detail);
            if (onSignature)
                onSignature(nzolb, signature);
        }
        const auto recorded = chain.lastDocumentAct.constFind(nzolb);
        const qint64 recordedSeq = recorded == chain.lastDocumentAct.cend() ? 0 : recorded->seq;
        // A whole document of this extract that names the act before its own was made while the record
        // was kept: its own act must follow, whatever else is wrong with it.
        // When its act is gone, that is the finding rather than the file.
        const std::optional<document::PreviousAct> named = check ? document::readPreviousAct(path) : std::nullopt;
        const bool actGone = named && !end.documentFollows(path, nzolb, *named, recordedSeq);
        if (recorded == chain.lastDocumentAct.cend()) {
            if (!named)
                ++report.withoutActs;
        } else if (!actGone && problem.isEmpty() && !recorded->sha256Pdf.isEmpty()
                   && store::fileSha256(path) != recorded->sha256Pdf) {
            problem = QStringLiteral("el PDF fue alterado fuera del programa: no es el documento de su último acto "
                                     "registrado");
            why = QStringLiteral("documento alterado fuera del programa, rehecho por la verificación del archivo");
        }
        if (!problem.isEmpty()) {
            ArchiveFinding finding { nzolb, problem, false, {} };
            if (repair)
                finding.repaired = remakeDocument(database, ruta, settings, nzolb, &finding.repairProblem, why);
            report.findings.append(finding);
            if (onFinding)
                onFinding(finding);
        }
        if (progress)
            progress(report.checked, total);
    }
    // Documents whose extract is no longer stored still name the acts before theirs.
    if (!report.storeFailed) {
        const QSet<QString> stored(numbers.cbegin(), numbers.cend());
        const QDir folder(QDir(ruta).filePath(document::kPdfFolder));
        for (const QFileInfo &file : folder.entryInfoList({ QStringLiteral("*.pdf") }, QDir::Files, QDir::Name)) {
            const QString nzolb = file.completeBaseName();
            if (stored.contains(nzolb) || !isSoundExtractNumber(nzolb) || !checker.checkPage(file.filePath(), nzolb))
                continue;
            if (const std::optional<document::PreviousAct> named = document::readPreviousAct(file.filePath()))
                end.documentFollows(file.filePath(), nzolb, *named, 0);
        }
    }
    report.recordEndProblems = end.problems();
    return report;
}

} // namespace zolb::issue
