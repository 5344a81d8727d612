#pragma once

#include "store/extractrecord.h"

#include <QString>
#include <QVariant>

#include <span>

namespace zolb::store {

// What a column of table zolb holds, which says how it is stored, read back and compared.
enum class ExtractColumnKind {
    Text,        // text as it is; a stored null reads as empty
    Date,        // a calendar day, stored as ISO "yyyy-MM-dd" text (empty when none)
    Association, // convenio: 0 Convenio, 1 Consorcio, 2 U. Temporal, 3 Ninguno (any other value reads as 3)
    Driver,      // one field of a driver group; every field of a group without a driver is stored null
};

// One column of table zolb and the member of ExtractRecord that holds it. The table below is the one
// list of the extract's fields: the schema, the row's reads and writes, the changes a modification
// records and their captions all follow it.
struct ExtractColumn {
    const char *name;
    ExtractColumnKind kind;
    // How the issue screen shows it (UTF-8); a driver field's is its grid header ("CEDULA").
    const char *caption;
    QString ExtractRecord::*text = nullptr; // Text
    QDate ExtractRecord::*date = nullptr;   // Date
    int group = -1;                         // Driver: group 0 to 2, stored as ...1 to ...3
    QString DriverGroup::*driverField = nullptr;

    QString columnName() const { return QLatin1String(name); }
    // The caption the record of acts lists a change under ("CEDULA del conductor 2" for a driver's).
    QString shownCaption() const;
    // The SQL type of the column as the schema creates it.
    const char *sqlType() const;
    // The value as a statement binds it.
    QVariant storedValue(const ExtractRecord &record) const;
    // Takes the value read from a stored row (a null reads as empty text or no date).
    void read(ExtractRecord &record, const QVariant &stored) const;
    // Takes the value from another record as it is.
    void copy(const ExtractRecord &from, ExtractRecord &to) const;
    bool same(const ExtractRecord &a, const ExtractRecord &b) const;
};

// Every column of table zolb, in the table's order.
std::span<const ExtractColumn> extractColumns();
// The column of that name; nullptr for a name the table does not have.
const ExtractColumn *extractColumn(QStringView name);

} // namespace zolb::store
