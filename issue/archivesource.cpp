/*
 * Reads documents for the archive check from the program folder and lists the stored numbers a
 * page at a time. FolderSource gives each worker its own FolderReader, which holds only the folder
 * path, so the readers share no state. readFile turns a missing or unreadable file into a Missing
 * result with its sentence, and otherwise yields the whole file's bytes. StoredNumbers pages by
 * key, each page starting after the last number of the one before, so no query stays open between
 * calls to next.
 */
#include "issue/archivesource.h"

#include "document/extractdocument.h"
#include "store/dialect.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace zolb::issue {

namespace {

// Enough numbers to keep every worker busy between two short reads of the store.
constexpr int kNumbersPerPage = 512;

class FolderReader final : public DocumentReader
{
public:
    explicit FolderReader(QString ruta) : m_ruta(std::move(ruta)) {}
    ArchivedDocument read(const QString &nzolb) override
    {
        return FolderSource::readFile(document::ExtractDocument::documentPath(m_ruta, nzolb), nzolb);
    }

private:
    QString m_ruta;
};

} // namespace

std::unique_ptr<DocumentReader> FolderSource::reader(const store::Database &) const
{
    return std::make_unique<FolderReader>(m_ruta);
}

ArchivedDocument FolderSource::readFile(const QString &path, const QString &nzolb)
{
    // The bytes stay empty and unread keeps its default until the file is read or found wanting.
    ArchivedDocument document { nzolb, path, std::nullopt, {} };
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.exists()) {
        document.unread = { document::DocumentProblem::Missing, QStringLiteral("No existe el archivo %1.").arg(shown), {} };
    } else if (!file.open(QIODevice::ReadOnly)) {
        document.unread = { document::DocumentProblem::Missing,
                            QStringLiteral("No se pudo leer el archivo %1: %2.").arg(shown, file.errorString()), {} };
    } else {
        document.bytes = file.readAll();
    }
    return document;
}

StoredNumbers::StoredNumbers(const store::Database &database)
    : m_db(database.connection())
{
}

std::optional<qint64> StoredNumbers::count()
{
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM zolb")) || !query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

std::optional<QString> StoredNumbers::next()
{
    // A page is read only when the current one is used up and the listing has neither ended nor
    // failed. A failure sticks, so later calls return nothing without reading again.
    if (m_at == m_page.size() && !m_ended && !m_failed && !readPage())
        m_failed = true;
    if (m_at == m_page.size())
        return std::nullopt;
    return m_page.at(m_at++);
}

bool StoredNumbers::readPage()
{
    // In the order of the numbers' own index (folded, unique), from after the last one read.
    const QString key = store::foldSql(QStringLiteral("nzolb"));
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT nzolb FROM zolb %1 ORDER BY %2 LIMIT %3")
                      .arg(m_started ? QStringLiteral("WHERE %1 > %2").arg(key, store::foldSql(QStringLiteral("?")))
                                     : QString(),
                           key)
                      .arg(kNumbersPerPage));
    // m_page is never empty here: a page with fewer than 512 numbers, an empty one included, sets
    // m_ended, and then no further page is read.
    if (m_started)
        query.addBindValue(m_page.last());
    if (!query.exec())
        return false;
    QStringList page;
    while (query.next())
        page.append(query.value(0).toString());
    // An error met while stepping through the rows fails the page, so a page cut short is not
    // mistaken for the end.
    if (query.lastError().isValid())
        return false;
    m_started = true;
    // With 1100 numbers the pages hold 512, 512 and 76, and the short third page ends the listing
    // with no extra query. With exactly 1024, a third, empty page is read first.
    m_ended = page.size() < kNumbersPerPage;
    m_page = page;
    m_at = 0;
    return true;
}

} // namespace zolb::issue
