#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <functional>

namespace zolb::store {

// On a server every computer's program stores into one database, so the document of record of each
// extract (its PDF's bytes) is kept there too, in table documento, in the transaction that stores the
// row, the counter and the act: each computer's pdf/ only holds copies. The file keeps its documents in
// pdf/ beside it, so on SQLite nothing here stores anything.
bool keepsDocuments(const QSqlDatabase &db);

// Makes table documento on a server that lacks it (a store made before it, too); nothing on the file.
bool ensureDocumentTable(const QSqlDatabase &db, QSqlError *error = nullptr);

// The SHA-256 of bytes, hex, as the record of acts keeps a document's.
QString sha256Of(const QByteArray &bytes);

// Stores the bytes as extract nzolb's document of record, replacing an earlier one, inside the
// caller's transaction. False with *error.
bool putDocument(const QSqlDatabase &db, const QString &nzolb, const QByteArray &bytes, QSqlError *error);

// One extract's document of record as the database holds it.
struct StoredDocument {
    enum class Status { Found, Missing, Failed };
    Status status = Status::Failed;
    QByteArray bytes; // empty when only the hash was asked for
    QString sha256;
    QSqlError error; // Failed
    bool found() const { return status == Status::Found; }
};
StoredDocument readStoredDocument(const QSqlDatabase &db, const QString &nzolb, bool withBytes = true);

// Calls visit with the number and hash of every stored document, by number, until it returns false.
// False with *error when the table could not be read.
bool forEachStoredDocument(const QSqlDatabase &db,
                           const std::function<bool(const QString &nzolb, const QString &sha256)> &visit,
                           QSqlError *error = nullptr);

// The right to make extract nzolb's document again, held by one program at a time across every computer
// (a lock of the server, let go when this ends or the program's connection goes). Always held on the
// file, which one computer at a time writes.
class DocumentClaim
{
public:
    DocumentClaim(const QSqlDatabase &db, const QString &nzolb);
    ~DocumentClaim();
    DocumentClaim(const DocumentClaim &) = delete;
    DocumentClaim &operator=(const DocumentClaim &) = delete;

    // False when another program holds it, or the server could not be asked (error()).
    bool held() const { return m_held; }
    QSqlError error() const { return m_error; }

private:
    QSqlDatabase m_db;
    QString m_nzolb;
    bool m_held = false;
    bool m_server = false;
    QSqlError m_error;
};

} // namespace zolb::store
