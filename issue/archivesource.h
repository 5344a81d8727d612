#pragma once

#include "document/documentcheck.h"
#include "store/database.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace zolb::issue {

// One stored extract's document as the archive holds it: its bytes, or why they cannot be had.
struct ArchivedDocument {
    QString nzolb;
    QString where; // how messages name it (its file)
    std::optional<QByteArray> bytes;
    document::DocumentCheckResult unread; // when there are no bytes: Missing, with the sentence
    // With a server: the hash the database keeps beside the bytes, and how this computer's copy in pdf/
    // compares with them. The folder's files are the documents themselves.
    QString storedSha256 = {};
    enum class LocalCopy { Itself, Same, Absent, Differs };
    LocalCopy localCopy = LocalCopy::Itself;
};

// A local copy written again from the document of record's bytes, or why it could not be.
struct CopyRewrite {
    bool written = false;
    QString problem;
};

// Gives the document of one stored extract at a time. Each worker of the archive check makes its own
// reader in its own thread, on its own store connection, and is alone in using it.
class DocumentReader
{
public:
    virtual ~DocumentReader() = default;
    virtual ArchivedDocument read(const QString &nzolb) = 0;
    // Writes this computer's copy of a document read whole again from its bytes: never made again, never
    // an act. Only a source that keeps copies apart from its documents has any.
    virtual CopyRewrite rewriteCopy(const ArchivedDocument &) { return {}; }
};

// Where the archive check reads the documents of record.
class ArchiveSource
{
public:
    virtual ~ArchiveSource() = default;
    // A reader for one worker; database is that worker's connection, open in its thread.
    virtual std::unique_ptr<DocumentReader> reader(const store::Database &database) const = 0;
};

// The documents as files in the program folder's pdf/, named by their numbers.
class FolderSource final : public ArchiveSource
{
public:
    explicit FolderSource(QString ruta) : m_ruta(std::move(ruta)) {}
    std::unique_ptr<DocumentReader> reader(const store::Database &database) const override;
    // One document read on its own.
    static ArchivedDocument readFile(const QString &path, const QString &nzolb);

private:
    QString m_ruta;
};

// The stored extracts' numbers in order, a page at a time: a large archive is never held whole, and no
// read stays open on the store while the repairs write to it.
class StoredNumbers
{
public:
    explicit StoredNumbers(const store::Database &database);

    // How many extracts are stored now; nothing when the store cannot be read.
    std::optional<qint64> count();
    // The next number; nothing at the end or when a page could not be read (failed()).
    std::optional<QString> next();
    bool failed() const { return m_failed; }

private:
    bool readPage();

    QSqlDatabase m_db;
    QStringList m_page;
    qsizetype m_at = 0;
    bool m_started = false;
    bool m_ended = false;
    bool m_failed = false;
};

} // namespace zolb::issue
