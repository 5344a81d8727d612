/*
 * Reads query results into lists and keeps a browsable, editable record set over one table.
 * readTexts and readIntegers first try stepNative on the SQLite file and fall back to a retried Qt
 * query when it gives no answer. DataSource holds the set's row identities in ascending rowid
 * order and loads the current record's values from a cached block of up to kBlockSize rows.
 * refresh fills the identities, setPosition loads the current record through loadCurrent and
 * readBlock, and edits collect in the pending map until update writes them. m_readFailed is set by
 * fail and by setPosition, and callers read it after a refresh, a search or a move.
 */
#include "store/datasource.h"

#include "store/dialect.h"
#include "store/keptstatements.h"
#include "store/reconnect.h"
#include "store/schema.h"
#include "store/sqlitenative.h"

#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

#include <algorithm>

namespace zolb::store {

namespace {

// Runs the statement through a ReadStatement and hands the first column of each row to take; false
// when exec fails, with the failure written to error.
template <typename Take>
bool readQt(const Database &database, const QString &statement, const QVariantList &values, QSqlError *error,
            Take take)
{
    ReadStatement read(database.connection(), statement);
    if (!read.exec(values, error))
        return false;
    QSqlQuery &query = read.query();
    while (query.next())
        take(query.value(0));
    return true;
}

// Records read at a time when walking a set.
constexpr int kBlockSize = 256;

} // namespace

std::optional<QStringList> readTexts(const Database &database, const QString &statement, const QVariantList &values,
                                     QSqlError *error)
{
    QSqlError ignored;
    // Points error at a local when the caller passed none, so the code below can always write
    // through it.
    error = error ? error : &ignored;
    QStringList texts;
    // When stepNative gives no value at all, the Qt path below is used; a value, true or false, is
    // the final outcome.
    std::optional<bool> read = stepNative(database.connection(), statement, values, [&texts](sqlite3_stmt *row) {
        // The file keeps its text as UTF-8; a null reads as empty text.
        texts.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, 0)),
                                       sqlite3_column_bytes(row, 0)));
    }, error);
    if (!read) {
        read = readRetrying(database, [&](QSqlError *failure) {
            // Cleared first so a repeated attempt does not add to rows appended by an earlier one.
            texts.clear();
            return readQt(database, statement, values, failure, [&texts](const QVariant &v) { texts.append(v.toString()); });
        }, error);
    }
    // read always holds a value here: either stepNative gave one or the retried read's result was
    // assigned.
    return *read ? std::optional<QStringList>(std::move(texts)) : std::nullopt;
}

std::optional<QVector<qint64>> readIntegers(const Database &database, const QString &statement,
                                            const QVariantList &values, QSqlError *error)
{
    QSqlError ignored;
    error = error ? error : &ignored;
    QVector<qint64> numbers;
    std::optional<bool> read = stepNative(database.connection(), statement, values, [&numbers](sqlite3_stmt *row) {
        numbers.append(sqlite3_column_int64(row, 0));
    }, error);
    if (!read) {
        read = readRetrying(database, [&](QSqlError *failure) {
            numbers.clear();
            return readQt(database, statement, values, failure,
                          [&numbers](const QVariant &v) { numbers.append(v.toLongLong()); });
        }, error);
    }
    return *read ? std::optional<QVector<qint64>>(std::move(numbers)) : std::nullopt;
}

std::optional<QStringList> columnTexts(const Database &database, const RecordSource &source, const QString &field)
{
    // The field is matched against the schema's names ignoring case, and the schema's spelling is
    // what goes into the statement.
    const QStringList names = columnNames(source.table);
    const auto column = std::find_if(names.begin(), names.end(), [&](const QString &name) {
        return name.compare(field, Qt::CaseInsensitive) == 0;
    });
    // Only names the schema knows go into the statement.
    if (column == names.end())
        return std::nullopt;
    QString statement = QStringLiteral("SELECT %1 FROM %2").arg(*column, source.table);
    if (!source.where.isEmpty())
        statement += QStringLiteral(" WHERE ") + source.where;
    // rowid order is the table's natural order promised by the header.
    statement += QStringLiteral(" ORDER BY rowid");
    QSqlError error;
    std::optional<QStringList> texts = readTexts(database, statement, source.values, &error);
    if (!texts)
        database.reportError(QStringLiteral("leer la lista"), error);
    return texts;
}

RecordSource RecordSource::wholeTable(const QString &table)
{
    return { table, {}, {}, {} };
}

RecordSource RecordSource::whereEquals(const QString &table, const QString &field, const QVariant &value,
                                       const QStringList &columns)
{
    // One placeholder from equalsCondition, bound to the single value.
    return { table, columns, equalsCondition(table, field), { value } };
}

RecordSource RecordSource::whereStartsWith(const QString &table, const QString &field, const QString &prefix,
                                           const QStringList &columns)
{
    // A range on the folded key: the index serves it and wildcards mean nothing.
    return { table, columns, startsWithCondition(table, field), { prefix, prefixUpperBound(prefix) } };
}

DataSource::DataSource(Database database, QObject *parent)
    : QObject(parent)
    , m_database(std::move(database))
{
}

void DataSource::setRecordSource(const RecordSource &source)
{
    m_source = source;
}

// The where clause's placeholders are bound from m_source.values, so every statement built on this
// must bind those values first.
QString DataSource::fromClause() const
{
    QString from = QStringLiteral(" FROM ") + m_source.table;
    if (!m_source.where.isEmpty())
        from += QStringLiteral(" WHERE ") + m_source.where;
    return from;
}

// Also used for failed writes, so readFailed() turns true after a failed update or delete; returns
// false so callers can return its result directly.
bool DataSource::fail(const QString &action, const QSqlError &error)
{
    m_readFailed = true;
    m_lastError = error.text();
    m_database.reportError(action, error);
    return false;
}

bool DataSource::refresh()
{
    // Any pending add or edit is dropped, and every cached position, block and failure flag is
    // reset before the set is read again.
    cancelUpdate();
    m_rowIds.clear();
    m_current = {};
    m_position = -1;
    m_readFailed = false;
    forgetBlock();
    // An empty column list means the schema does not know the table, and no statement is sent.
    if (columnNames(m_source.table).isEmpty()) {
        fail(QStringLiteral("leer los registros"), QSqlError(QStringLiteral("tabla desconocida: %1").arg(m_source.table)));
        emit currentChanged();
        return false;
    }
    // On a server a set of a few records (a lookup by key) is read whole in one statement.
    if (backendOf(m_database.connection()) == Backend::Postgres) {
        // No value means the read failed and was reported; true means identities and values are
        // already in the block; false means the set is larger than a block and the rowid read
        // below is used.
        const std::optional<bool> whole = readSmallSet();
        if (!whole.has_value()) {
            emit currentChanged();
            return false;
        }
        if (*whole) {
            // The block starts at 0, so loading position 0 is served from it without another
            // statement.
            setPosition(m_rowIds.isEmpty() ? -1 : 0);
            return true;
        }
    }
    QSqlError error;
    std::optional<QVector<qint64>> rowIds = readIntegers(
        m_database, QStringLiteral("SELECT rowid") + fromClause() + QStringLiteral(" ORDER BY rowid"), m_source.values,
        &error);
    if (!rowIds) {
        fail(QStringLiteral("leer los registros"), error);
        emit currentChanged();
        return false;
    }
    m_rowIds = std::move(*rowIds);
    // Loading the first record here may set m_readFailed through loadCurrent.
    setPosition(m_rowIds.isEmpty() ? -1 : 0);
    if (m_readFailed) {
        // Rows whose values could not be read are no set at all: nothing is shown as if it were found.
        m_rowIds.clear();
        m_position = -1;
        emit currentChanged();
        return false;
    }
    return true;
}

void DataSource::setPosition(int position)
{
    // Positions -1 and recordCount() are allowed; there no record is loaded, m_current stays empty
    // and m_readFailed keeps its value.
    m_position = position;
    m_current = {};
    if (hasCurrent())
        m_readFailed = !loadCurrent();
    emit currentChanged();
}

void DataSource::forgetBlock()
{
    m_block.clear();
    m_blockStart = 0;
}

QString DataSource::selectedColumns() const
{
    // "Every column" is the schema's list: a server table also holds its row identity as a column.
    const QStringList names = m_source.columns.isEmpty() ? columnNames(m_source.table) : m_source.columns;
    return names.join(QLatin1Char(','));
}

// Asks for kBlockSize + 1 rows: 256 rows back means the whole set was read; 257 means there are
// more, and everything read is dropped.
std::optional<bool> DataSource::readSmallSet()
{
    QVector<qint64> rowIds;
    QVector<QVariantList> rows;
    QSqlError error;
    const bool read = readRetrying(m_database, [&](QSqlError *failure) {
        rowIds.clear();
        rows.clear();
        // One more than a block tells a larger set, which is read as usual.
        ReadStatement statement(m_database.connection(),
                                QStringLiteral("SELECT %1, rowid").arg(selectedColumns()) + fromClause()
                                    + QStringLiteral(" ORDER BY rowid LIMIT %1").arg(kBlockSize + 1));
        if (!statement.exec(m_source.values, failure))
            return false;
        readRowsWithIdentity(statement.query(), [&](qint64 rowId, QVariantList &&values) {
            rows.append(std::move(values));
            rowIds.append(rowId);
        });
        return true;
    }, &error);
    if (!read) {
        fail(QStringLiteral("leer los registros"), error);
        return std::nullopt;
    }
    if (rowIds.size() > kBlockSize)
        return false;
    m_rowIds = std::move(rowIds);
    m_block = std::move(rows);
    m_blockStart = 0;
    return true;
}

void DataSource::readRowsWithIdentity(QSqlQuery &query,
                                      const std::function<void(qint64 rowId, QVariantList &&values)> &take)
{
    m_fields = query.record();
    // Every statement passed here selects its columns followed by rowid, so the identity is the
    // last column; it is removed from m_fields so value(field) indexes line up with m_current.
    const int rowIdColumn = m_fields.count() - 1;
    m_fields.remove(rowIdColumn);
    while (query.next()) {
        QVariantList values;
        values.reserve(rowIdColumn);
        for (int c = 0; c < rowIdColumn; ++c)
            values.append(query.value(c));
        take(query.value(rowIdColumn).toLongLong(), std::move(values));
    }
}

bool DataSource::readBlock(int first)
{
    forgetBlock();
    // The block is cut at the end of the set: with 600 records and first 512, count is 88. first
    // must be a valid position so count is positive.
    const int count = std::min(kBlockSize, recordCount() - first);
    const QString columns = selectedColumns();
    const QStringList marks(count, QStringLiteral("?"));
    QHash<qint64, QVariantList> byRowId;
    QSqlError error;
    // Rows come back from IN in no set order, so they are keyed by rowid and placed by position
    // below.
    const bool read = readRetrying(m_database, [&](QSqlError *failure) {
        byRowId.clear();
        QVariantList ids;
        ids.reserve(count);
        for (int i = 0; i < count; ++i)
            ids.append(m_rowIds.at(first + i));
        ReadStatement statement(m_database.connection(), QStringLiteral("SELECT %1, rowid FROM %2 WHERE rowid IN (%3)")
                                                             .arg(columns, m_source.table, marks.join(QLatin1Char(','))));
        if (!statement.exec(ids, failure))
            return false;
        readRowsWithIdentity(statement.query(),
                             [&](qint64 rowId, QVariantList &&values) { byRowId.insert(rowId, std::move(values)); });
        return true;
    }, &error);
    // The block was already forgotten, so a failed read leaves nothing cached.
    if (!read)
        return fail(QStringLiteral("leer el registro"), error);
    m_blockStart = first;
    m_block.resize(count);
    // A record removed meanwhile reads as empty.
    for (int i = 0; i < count; ++i)
        m_block[i] = byRowId.value(m_rowIds.at(first + i));
    return true;
}

bool DataSource::loadCurrent()
{
    // The current record is served from the block when its position lies inside it; otherwise a
    // new block is read.
    const bool cached = m_position >= m_blockStart && m_position < m_blockStart + m_block.size();
    if (!cached) {
        // Walking backwards keeps the block behind the current record.
        const bool backwards = !m_block.isEmpty() && m_position == m_blockStart - 1;
        // Stepping back to just before the block reads the block ending at the new position: block
        // at 256, moving to 255 reads from max(0, 255 - 256 + 1) = 0, covering 0 to 255. Any other
        // jump starts the block at the position, so moveLast reads a block of one record.
        if (!readBlock(backwards ? std::max(0, m_position - kBlockSize + 1) : m_position))
            return false;
    }
    m_current = m_block.at(m_position - m_blockStart);
    return true;
}

void DataSource::moveFirst()
{
    if (!isEmpty())
        setPosition(0);
}

void DataSource::moveLast()
{
    if (!isEmpty())
        setPosition(recordCount() - 1);
}

void DataSource::moveNext()
{
    // Can step to recordCount(), past the last record, where nothing is loaded; further calls stay
    // there.
    if (!isEmpty())
        setPosition(std::min(m_position + 1, recordCount()));
}

void DataSource::movePrevious()
{
    if (!isEmpty())
        setPosition(std::max(m_position - 1, -1));
}

// Returns the schema's spelling of field, or empty when the table has no such column, so "NOMBRE"
// and "nombre" become one name.
QString DataSource::canonicalField(const QString &field) const
{
    const QStringList names = columnNames(m_source.table);
    const auto it = std::find_if(names.begin(), names.end(), [&](const QString &name) {
        return name.compare(field, Qt::CaseInsensitive) == 0;
    });
    return it == names.end() ? QString() : *it;
}

bool DataSource::findFirst(const QString &field, const QVariant &value)
{
    // noMatch starts true and turns false only when a record of this set is found.
    m_noMatch = true;
    m_readFailed = false;
    const QString column = canonicalField(field);
    if (column.isEmpty() || isEmpty())
        return false;
    QString condition = equalsCondition(m_source.table, column);
    if (!m_source.where.isEmpty())
        condition = QStringLiteral("(%1) AND %2").arg(m_source.where, condition);
    QSqlError error;
    const std::optional<QVector<qint64>> matches = readIntegers(
        m_database, QStringLiteral("SELECT rowid FROM %1 WHERE %2 ORDER BY rowid").arg(m_source.table, condition),
        QVariantList(m_source.values) << value, &error);
    if (!matches)
        return fail(QStringLiteral("buscar el registro"), error);
    // The first match that is still part of this set (rows added since the last read are not).
    for (const qint64 rowId : *matches) {
        // lower_bound relies on m_rowIds staying ascending: refresh reads it by rowid, update
        // appends only larger ids and deleteCurrent only removes.
        const auto it = std::lower_bound(m_rowIds.begin(), m_rowIds.end(), rowId);
        if (it != m_rowIds.end() && *it == rowId) {
            m_noMatch = false;
            setPosition(int(it - m_rowIds.begin()));
            // A match whose values could not be read returns false with noMatch false and
            // readFailed true.
            return !m_readFailed;
        }
    }
    return false;
}

QVariant DataSource::value(const QString &field) const
{
    // Columns are looked up in the fields of the last block read; an unknown name gives an invalid
    // value.
    const int column = m_fields.indexOf(field);
    return column < 0 ? QVariant() : m_current.value(column);
}

QVariant DataSource::value(int column) const
{
    return m_current.value(column);
}

QString DataSource::text(const QString &field) const
{
    const QVariant v = value(field);
    return v.isNull() ? QString() : v.toString();
}

void DataSource::addNew()
{
    m_pending = Pending::Add;
    m_pendingValues.clear();
    m_pendingOrder.clear();
}

void DataSource::edit()
{
    if (!hasCurrent())
        return;
    m_pending = Pending::Edit;
    m_pendingValues.clear();
    m_pendingOrder.clear();
}

// Ignored when nothing is pending or the field is unknown; the first call for a column fixes its
// place in the statement, later calls only replace its value.
void DataSource::setValue(const QString &field, const QVariant &value)
{
    const QString column = canonicalField(field);
    if (m_pending == Pending::None || column.isEmpty())
        return;
    if (!m_pendingValues.contains(column))
        m_pendingOrder.append(column);
    m_pendingValues.insert(column, value);
}

void DataSource::cancelUpdate()
{
    m_pending = Pending::None;
    m_pendingValues.clear();
    m_pendingOrder.clear();
}

bool DataSource::update()
{
    if (m_pending == Pending::None)
        return false;
    // Sent once: a connection the server dropped meanwhile is made again before, never the write repeated after.
    reviveIdleConnection(m_database);
    QSqlDatabase db = m_database.connection();
    const Backend backend = backendOf(db);
    QSqlQuery query(db);
    if (m_pending == Pending::Add) {
        if (m_pendingOrder.isEmpty()) {
            // With no values set, the row is added with the table's defaults.
            query.prepare(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_source.table) + insertedRowIdSuffix(backend));
        } else {
            const QStringList marks(m_pendingOrder.size(), QStringLiteral("?"));
            query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(m_source.table, m_pendingOrder.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                          + insertedRowIdSuffix(backend));
        }
    } else {
        // An edit with no values writes nothing and still counts as saved, marking the current
        // record as last modified.
        if (m_pendingOrder.isEmpty()) {
            cancelUpdate();
            m_lastModified = m_rowIds.value(m_position, -1);
            return true;
        }
        QStringList assignments;
        for (const QString &column : std::as_const(m_pendingOrder))
            assignments << column + QStringLiteral(" = ?");
        query.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(m_source.table, assignments.join(QLatin1Char(','))));
    }
    for (const QString &column : std::as_const(m_pendingOrder))
        query.addBindValue(m_pendingValues.value(column));
    // The rowid goes last, matching the WHERE placeholder after the SET placeholders.
    if (m_pending == Pending::Edit)
        query.addBindValue(m_rowIds.at(m_position));
    if (!query.exec())
        return fail(QStringLiteral("guardar el registro"), query.lastError()); // the record stays pending

    if (m_pending == Pending::Add) {
        // -1 when the new identity could not be read back.
        m_lastModified = insertedRowId(query, backend).value_or(-1);
        // The new row is added only when it sorts after the last identity, keeping the order the
        // binary searches need; it does not become current and is kept even if it falls outside
        // the source's condition.
        if (m_rowIds.isEmpty() || m_rowIds.last() < m_lastModified)
            m_rowIds.append(m_lastModified);
    } else {
        m_lastModified = m_rowIds.at(m_position);
        // The cached values are stale after the write, so the current record is read again from
        // the store.
        forgetBlock();
        loadCurrent();
        emit currentChanged();
    }
    cancelUpdate();
    return true;
}

void DataSource::moveToLastModified()
{
    // Does nothing when the last modified row is not part of this set.
    const auto it = std::lower_bound(m_rowIds.begin(), m_rowIds.end(), m_lastModified);
    if (it != m_rowIds.end() && *it == m_lastModified)
        setPosition(int(it - m_rowIds.begin()));
}

bool DataSource::deleteCurrent()
{
    if (!hasCurrent())
        return false;
    reviveIdleConnection(m_database);
    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(m_source.table));
    query.addBindValue(m_rowIds.at(m_position));
    if (!query.exec())
        return fail(QStringLiteral("eliminar el registro"), query.lastError());
    // The position is unchanged and now points at the following record, or past the end, whose
    // values are not loaded; positions after it have shifted, so the block is dropped.
    m_rowIds.removeAt(m_position);
    m_current = {};
    forgetBlock();
    return true;
}

} // namespace zolb::store
