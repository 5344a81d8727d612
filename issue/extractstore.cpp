/*
 * Writes issued and modified extracts, each inside one transaction opened by beginCounterWrite and
 * ended by COMMIT or ROLLBACK. storeNew rechecks the counter and the number under that
 * transaction, inserts the row, settles the document marks, records the act, moves the counter,
 * asks the caller's gate, stores the document bytes and commits. storeModification follows the
 * same order without the counter and records which fields changed. The per-write settings (placed
 * documents, warning note, document bytes, publication flag) are members set beforehand and read
 * by the next write. Failures go through fail() or commitFailed(), which put a Spanish explanation
 * in m_message.
 */
#include "issue/extractstore.h"

#include "store/actlog.h"
#include "store/dialect.h"
#include "store/documenttable.h"
#include "store/pendingdocuments.h"
#include "store/publicationqueue.h"
#include "store/reconnect.h"

#include <QSqlError>
#include <QSqlQuery>

namespace zolb::issue {

ExtractStore::ExtractStore(store::Database database)
    : m_database(std::move(database))
{
    // A server connection lost at an earlier save is made again here, so the operator saves without restarting.
    QSqlDatabase db = m_database.connection();
    store::restoreConnection(db);
}

ExtractStore::Outcome ExtractStore::fail(const QString &what, const QString &detail)
{
    QSqlDatabase db = m_database.connection();
    // A lost connection outranks the statement's own error: the message then names the server's
    // host instead of the error text.
    if (store::connectionLost(db)) {
        m_message = QStringLiteral("No se guardó el extracto: se perdió la conexión con el servidor de la base de "
                                   "datos (%1). No quedó nada guardado a medias.\nRevise la red y vuelva a pulsar "
                                   "GRABAR: el programa se conectará de nuevo.")
                        .arg(db.hostName());
        return Outcome::Failed;
    }
    m_message = QStringLiteral("No se guardó el extracto: %1.\n%2").arg(what, detail);
    return Outcome::Failed;
}

ExtractStore::Outcome ExtractStore::fail(const QString &what, const QSqlError &error)
{
    // Waited for as long as the store waits: the operator learns who holds it, not how the engine said so.
    if (store::heldByAnother(m_database.connection(), error)) {
        m_message = QStringLiteral("No se guardó el extracto: %1. No quedó nada guardado a medias.\nEspere un "
                                   "momento y vuelva a pulsar GRABAR.")
                        .arg(store::heldByAnotherText());
        return Outcome::Failed;
    }
    // Any other error falls through to the text form, which still checks for a lost connection
    // first.
    return fail(what, error.text());
}

ExtractStore::Outcome ExtractStore::commitFailed(const QSqlError &error)
{
    QSqlDatabase db = m_database.connection();
    // Lost with the answer, the COMMIT may have reached the server: nothing is said of it until it is asked.
    if (store::serverLost(db, error)) {
        m_message = store::lostServerMessage(db, error, QStringLiteral("confirmar la escritura del extracto"));
        return Outcome::CommitUnanswered;
    }
    // Any other commit failure is rolled back here, so the connection is not left inside the
    // transaction before the failure is reported.
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    return fail(QStringLiteral("la base de datos no confirmó la escritura"), error);
}

bool ExtractStore::noteDocument(const QSqlDatabase &db, const QString &nzolb, QSqlError *error)
{
    // When this write carries the document's bytes to a store that keeps documents, the extract
    // gets its document in the same commit, so its pending mark is cleared instead of set.
    if (!m_documentBytes.isEmpty() && store::keepsDocuments(db))
        return store::clearDocumentsPending(db, { nzolb }, error);
    return store::markDocumentPending(db, nzolb, error);
}

ExtractStore::Outcome ExtractStore::storeDocument(const QSqlDatabase &db, const QString &nzolb,
                                                  const QString &documentSha256)
{
    // No bytes, or a store that does not keep documents, leaves nothing to store and counts as
    // success.
    if (m_documentBytes.isEmpty() || !store::keepsDocuments(db))
        return Outcome::Saved;
    // The act names the document by its hash: the bytes stored must be the ones it names.
    if (store::sha256Of(m_documentBytes) != documentSha256)
        return fail(QStringLiteral("el documento no es el que registra su acto"), QString());
    QSqlError error;
    if (!store::putDocument(db, nzolb, m_documentBytes, &error))
        return fail(QStringLiteral("la base de datos no guardó el documento PDF"), error);
    // Publication is queued only after the bytes are put, inside the same transaction.
    if (m_queuePublication && !store::queuePublication(db, nzolb))
        return fail(QStringLiteral("no se pudo poner el documento en la cola de publicación"), QString());
    return Outcome::Saved;
}

std::optional<QString> ExtractStore::readCounter(QSqlError *error) const
{
    const QSqlDatabase db = m_database.connection();
    QSqlQuery query(db);
    // The statement comes from the connection's dialect; a failure leaves the error in *error only
    // when the caller asked for it.
    if (!query.exec(store::counterReadStatement(db))) {
        if (error)
            *error = query.lastError();
        return std::nullopt;
    }
    // A counter table without its row reads as a fresh one, as the issue screen shows it.
    if (!query.next())
        return QStringLiteral("0000");
    return query.value(0).toString();
}

bool ExtractStore::isNumberTaken(const QString &nzolb) const
{
    QSqlQuery query(m_database.connection());
    // A query that fails to run reads as not taken, the same as no matching row.
    query.prepare(QStringLiteral("SELECT 1 FROM zolb WHERE %1 LIMIT 1")
                      .arg(store::equalsCondition(QStringLiteral("zolb"), QStringLiteral("nzolb"))));
    query.addBindValue(nzolb);
    return query.exec() && query.next();
}

ExtractStore::Outcome ExtractStore::storeNew(const store::ExtractRecord &record, const QString &expectedCounter,
                                             const QString &consecutivo, const QString &documentSha256,
                                             const CommitGate &gate)
{
    m_message.clear();
    QSqlDatabase db = m_database.connection();
    QSqlQuery query(db);
    QSqlError busy;
    // From here on a transaction is open, and fail() does not roll back, so every failure path
    // below runs ROLLBACK itself before returning.
    if (!store::beginCounterWrite(db, &busy))
        return fail(QStringLiteral("la base de datos está ocupada o es de solo lectura"), busy);

    auto rollback = [&query] { query.exec(QStringLiteral("ROLLBACK")); };
    // The counter is read again inside the transaction because another program may have moved it
    // after the caller read expectedCounter. Example: the caller read 0041 and computed 0042,
    // another computer committed 0042 meanwhile, so this read gives 0042, differs, and NumberTaken
    // sends the caller to try again.
    const std::optional<QString> counter = readCounter();
    if (!counter) {
        rollback();
        return fail(QStringLiteral("no se pudo leer el consecutivo"), QString());
    }
    if (*counter != expectedCounter || isNumberTaken(record.nzolb)) {
        rollback();
        return Outcome::NumberTaken;
    }
    QSqlError error;
    if (!store::insertExtract(m_database, record, &error)) {
        rollback();
        return fail(QStringLiteral("la base de datos rechazó el registro"), error.text());
    }
    // Marks of documents placed since an earlier write are cleared first, then noteDocument sets
    // or clears this extract's own mark; error holds the text of whichever step failed.
    if (!store::clearDocumentsPending(db, m_placedDocuments, &error) || !noteDocument(db, record.nzolb, &error)) {
        rollback();
        return fail(QStringLiteral("no se pudo anotar el documento pendiente"), error.text());
    }
    if (!store::appendAct(db, store::ActKind::Issue, record.nzolb, store::withWarningNote(QString(), m_warningNote),
                          documentSha256, &error)) {
        rollback();
        return fail(QStringLiteral("no se pudo anotar la expedición en el registro de actos"), error.text());
    }
    QSqlQuery advance(db);
    // Only the first row of cextracto by rowid holds the counter; other rows are never touched.
    advance.prepare(QStringLiteral("UPDATE cextracto SET consecutivo = ? WHERE rowid = (SELECT min(rowid) FROM cextracto)"));
    advance.addBindValue(consecutivo);
    bool advanced = advance.exec() && advance.numRowsAffected() == 1;
    QString detail = advance.lastError().text();
    // Zero rows updated with no error means the table has no row yet, the case readCounter reads
    // as "0000", so one is inserted. An update that failed with an error is not retried as an
    // insert.
    if (!advanced && advance.lastError().type() == QSqlError::NoError) {
        QSqlQuery create(db); // the counter row was missing
        create.prepare(QStringLiteral("INSERT INTO cextracto (consecutivo) VALUES (?)"));
        create.addBindValue(consecutivo);
        advanced = create.exec();
        detail = create.lastError().text();
    }
    if (!advanced) {
        rollback();
        return fail(QStringLiteral("no se pudo avanzar el consecutivo"), detail);
    }
    // The gate runs once every statement has been run and the transaction is still open; a
    // non-empty answer becomes the message, and everything is rolled back.
    if (const QString refused = gate ? gate() : QString(); !refused.isEmpty()) {
        rollback();
        m_message = refused;
        return Outcome::Failed;
    }
    // storeDocument has already set m_message through fail(), so only the rollback remains to do
    // here.
    if (storeDocument(db, record.nzolb, documentSha256) != Outcome::Saved) {
        rollback();
        return Outcome::Failed;
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return commitFailed(query.lastError());
    store::writeHeadFile(db);
    return Outcome::Saved;
}

ExtractStore::Outcome ExtractStore::storeModification(const QString &nzolb, const store::ExtractRecord &record,
                                                      const QString &documentSha256, const CommitGate &gate)
{
    m_message.clear();
    QSqlDatabase db = m_database.connection();
    QSqlQuery query(db);
    QSqlError busy;
    if (!store::beginCounterWrite(db, &busy))
        return fail(QStringLiteral("la base de datos está ocupada o es de solo lectura"), busy);
    QSqlError error;
    // Read inside the transaction, so the changes recorded are exactly the ones this write makes.
    const std::optional<store::ExtractRecord> before = store::readExtract(m_database, nzolb);
    // A missing stored extract gives no changes here and fails the write below through !before.
    QList<store::FieldChange> changed = before ? store::changedFields(*before, record) : QList<store::FieldChange>();
    // Every modification dates the extract on its own day, which the act's time tells: the list holds
    // what the operator changed, and is empty when nothing was.
    changed.removeIf([](const store::FieldChange &c) { return c.field == QLatin1String("fecha_elab"); });
    const QString changes = store::changesDetail(changed);
    // !before is tested first, so an unknown nzolb is rolled back as a failed rewrite with empty
    // error text.
    if (!before || !store::rewriteExtract(m_database, nzolb, record, &error)
        || !store::clearDocumentsPending(db, m_placedDocuments, &error) || !noteDocument(db, nzolb, &error)
        || !store::appendAct(db, store::ActKind::Modification, nzolb, store::withWarningNote(changes, m_warningNote),
                            documentSha256, &error)) {
        query.exec(QStringLiteral("ROLLBACK"));
        return fail(QStringLiteral("no se pudo reescribir el extracto %1").arg(nzolb), error.text());
    }
    if (const QString refused = gate ? gate() : QString(); !refused.isEmpty()) {
        query.exec(QStringLiteral("ROLLBACK"));
        m_message = refused;
        return Outcome::Failed;
    }
    if (storeDocument(db, nzolb, documentSha256) != Outcome::Saved) {
        query.exec(QStringLiteral("ROLLBACK"));
        return Outcome::Failed;
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return commitFailed(query.lastError());
    store::writeHeadFile(db);
    return Outcome::Saved;
}

bool ExtractStore::documentPlaced(const QString &nzolb)
{
    // Runs on its own connection call, outside any write's transaction, unlike
    // clearMarksWithNextWrite.
    return store::clearDocumentPending(m_database.connection(), nzolb);
}

} // namespace zolb::issue
