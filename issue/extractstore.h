#pragma once

#include "store/database.h"
#include "store/extractrecord.h"

#include <QByteArray>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zolb::issue {

// Stores issued extracts. A new extract's row and the counter are written in one transaction:
// both are stored or neither, and the counter only ever moves on by exactly one extract.
class ExtractStore
{
public:
    enum class Outcome {
        Saved,
        NumberTaken, // another program on the same file stored this number or moved the counter meanwhile
        Failed,      // the store refused; message() says why
        // The connection to the server was lost with the COMMIT's answer: the write may be stored or
        // not, which store::checkCommitted() tells; message() names the server.
        CommitUnanswered,
    };

    // Other computers may store extracts in the same store; each lost race means one of them saved,
    // so a save tries its number again until it wins, within this bound.
    static constexpr int kNumberAttempts = 100;

    explicit ExtractStore(store::Database database);

    // The counter as stored ("0000" on a fresh database or a counter table without its row), or
    // nothing when it cannot be read, with the failure in *error.
    std::optional<QString> readCounter(QSqlError *error = nullptr) const;
    // True when an extract with that number is stored.
    bool isNumberTaken(const QString &nzolb) const;

    // Asked once everything is written and just before the commit: empty lets it go on, a Spanish
    // sentence rolls everything back (Outcome::Failed, message() that sentence). The save waits here
    // for its document, which is checked while the statements run.
    using CommitGate = std::function<QString()>;

    // Adds the row and sets the counter to consecutivo, provided the counter still reads
    // expectedCounter and the number is free. documentSha256: the hash of the extract's finished PDF,
    // kept with the act in the record of acts.
    Outcome storeNew(const store::ExtractRecord &record, const QString &expectedCounter, const QString &consecutivo,
                     const QString &documentSha256 = QString(), const CommitGate &gate = {});
    // Rewrites the stored extract numbered nzolb, recording the fields that changed; the counter is not touched.
    Outcome storeModification(const QString &nzolb, const store::ExtractRecord &record,
                              const QString &documentSha256 = QString(), const CommitGate &gate = {});
    // Both writes above record their act and also mark the extract as lacking its document, in the same transaction
    // (not when its bytes go with the write to a server); this clears the mark once its PDF is whole in its place.
    bool documentPlaced(const QString &nzolb);
    // Or the marks of documents placed since an earlier write are cleared inside the next write's
    // transaction, which spares the operator a commit of their own. A mark left behind by a program
    // that stopped first is cleared at the next start, once the document in place is found whole.
    void clearMarksWithNextWrite(const QStringList &placedDocuments) { m_placedDocuments = placedDocuments; }
    // The finished document's bytes for the next write. With a server they are stored with the row as
    // the extract's document of record (their hash must be the act's), and the extract is not marked as
    // lacking its document; the file keeps its documents in pdf/ and ignores them.
    void storeDocumentWithNextWrite(const QByteArray &bytes) { m_documentBytes = bytes; }
    // With a server, the document stored with the next write also waits in the publication queue from
    // the same commit: a program that stops right after it leaves the document queued for any computer.
    void queuePublicationWithNextWrite(bool queue) { m_queuePublication = queue; }
    // A warning the operator confirmed for the next write, noted in its act.
    void noteWarningWithNextWrite(const QString &note) { m_warningNote = note; }

    // The reason of the last failure, in Spanish.
    QString message() const { return m_message; }

private:
    Outcome fail(const QString &what, const QString &detail);
    Outcome fail(const QString &what, const QSqlError &error);
    Outcome commitFailed(const QSqlError &error);
    // Marks nzolb as lacking its document, or, when its bytes go with this write, clears any mark of it.
    bool noteDocument(const QSqlDatabase &db, const QString &nzolb, QSqlError *error);
    // Stores the bytes of this write's document; true when there are none to store.
    Outcome storeDocument(const QSqlDatabase &db, const QString &nzolb, const QString &documentSha256);

    store::Database m_database;
    QString m_message;
    QStringList m_placedDocuments;
    QString m_warningNote;
    QByteArray m_documentBytes;
    bool m_queuePublication = false;
};

} // namespace zolb::issue
