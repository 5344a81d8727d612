#pragma once

#include "store/database.h"

#include <QObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <optional>

namespace zolb::store {

// What a data source reads: one table, some of its columns, and a condition whose
// typed values are bound, never pasted into the statement.
struct RecordSource {
    QString table;
    QStringList columns; // empty: every column
    QString where;       // condition with '?' placeholders written by the program, or empty
    QVariantList values; // bound to the placeholders, in order

    static RecordSource wholeTable(const QString &table);
    // field = value; text compares ignoring case (also Ñ and accented vowels).
    static RecordSource whereEquals(const QString &table, const QString &field, const QVariant &value,
                                    const QStringList &columns = {});
    // field begins with prefix; '%', '_' and '*' in the prefix are ordinary characters.
    static RecordSource whereStartsWith(const QString &table, const QString &field, const QString &prefix,
                                        const QStringList &columns = {});
};

// The first column of every row of a statement, in order, read whole: on the SQLite file straight from its
// own reader (a list can hold a whole table, and a query object per row costs several times the read),
// elsewhere with a forward-only query. A null reads as empty text (or 0). Nothing when the statement
// fails, with its error in error.
std::optional<QStringList> readTexts(const Database &database, const QString &statement, const QVariantList &values,
                                     QSqlError *error = nullptr);
std::optional<QVector<qint64>> readIntegers(const Database &database, const QString &statement,
                                            const QVariantList &values, QSqlError *error = nullptr);
// One column of every record of a source, in the table's natural order; an unknown field or a failed
// statement (reported through the database) gives nothing.
std::optional<QStringList> columnTexts(const Database &database, const RecordSource &source, const QString &field);

// A record set with a current record, as the screens browse, search and edit it.
// The set holds the row identities in the table's natural order; the current row is read on demand.
class DataSource : public QObject
{
    Q_OBJECT

public:
    explicit DataSource(Database database, QObject *parent = nullptr);

    void setRecordSource(const RecordSource &source);
    const RecordSource &recordSource() const { return m_source; }
    // Reads the set again; the first record becomes current (none when the set is empty). False when
    // the set or its first record could not be read: then no record is current and readFailed().
    // A server that went away is connected again first (reconnect.h), so only one out of reach fails.
    bool refresh();

    int recordCount() const { return int(m_rowIds.size()); }
    bool isEmpty() const { return m_rowIds.isEmpty(); }
    bool hasCurrent() const { return m_position >= 0 && m_position < recordCount(); }
    bool atEnd() const { return m_rowIds.isEmpty() || m_position >= recordCount(); }
    bool atStart() const { return m_rowIds.isEmpty() || m_position < 0; }
    int position() const { return m_position; }

    void moveFirst();
    void moveLast();
    void moveNext();     // past the last record: atEnd()
    void movePrevious(); // before the first record: atStart()

    // Makes the first record (in set order) whose field equals value current; false (noMatch) if none.
    bool findFirst(const QString &field, const QVariant &value);
    bool noMatch() const { return m_noMatch; }
    // The last read (refresh, findFirst, a move) failed, which the store has reported: what it looked
    // for is unknown, which is not the same as not found.
    bool readFailed() const { return m_readFailed; }

    QVariant value(const QString &field) const;
    QVariant value(int column) const;
    // The value as text; a null reads as empty text.
    QString text(const QString &field) const;

    void addNew();
    void edit(); // the current record
    void setValue(const QString &field, const QVariant &value);
    bool update(); // stores the pending record; nothing is stored before
    void cancelUpdate();
    bool isEditing() const { return m_pending != Pending::None; }

    void moveToLastModified();
    bool deleteCurrent(); // the caller refreshes afterwards

    QString lastError() const { return m_lastError; }
    const Database &database() const { return m_database; }

signals:
    void currentChanged();

private:
    void setPosition(int position);
    bool loadCurrent();
    // Reads the records of the set from position first on, a block at a time, so walking a set
    // costs one statement per block rather than one per record.
    bool readBlock(int first);
    // The whole set with its values in one statement when it holds a block or less: true when it did,
    // false when the set is larger; nothing when the read failed (reported).
    std::optional<bool> readSmallSet();
    // A result whose last column is the row's identity: its fields without that column into m_fields,
    // then each row's values and identity handed to take.
    void readRowsWithIdentity(QSqlQuery &query, const std::function<void(qint64 rowId, QVariantList &&values)> &take);
    QString selectedColumns() const;
    void forgetBlock();
    QString canonicalField(const QString &field) const;
    bool fail(const QString &action, const QSqlError &error);
    QString fromClause() const;

    enum class Pending { None, Add, Edit };

    Database m_database;
    RecordSource m_source;
    QVector<qint64> m_rowIds;
    int m_position = -1;
    QSqlRecord m_fields;      // the set's column names, read once per block
    QVariantList m_current;   // values of the current record, in column order; empty when none
    int m_blockStart = 0;
    QVector<QVariantList> m_block; // records of positions m_blockStart onwards
    bool m_noMatch = false;
    bool m_readFailed = false;
    Pending m_pending = Pending::None;
    QVariantMap m_pendingValues;
    QStringList m_pendingOrder;
    qint64 m_lastModified = -1;
    QString m_lastError;
};

} // namespace zolb::store
