/*
 * Holds the single list of table zolb's columns and links each one to its ExtractRecord member
 * through member pointers, so storing, reading, copying and comparing a record are loops over this
 * list. The text, date and driver helpers fill the struct in field order and leave the pointers
 * that kind does not use null. The convenio column names no member pointer and is reached directly
 * as record.convenio. Every ExtractColumn method switches on kind and uses only the pointer that
 * kind sets.
 */
#include "store/extractcolumns.h"

#include "store/values.h"

namespace zolb::store {

namespace {

using Kind = ExtractColumnKind;

// Aggregate initialisation fills name, kind, caption, text, date, group and driverField in that
// order, so each helper passes nullptr for the pointers that come before the one it sets.
constexpr ExtractColumn text(const char *name, QString ExtractRecord::*member, const char *caption)
{
    return { name, Kind::Text, caption, member };
}

constexpr ExtractColumn date(const char *name, QDate ExtractRecord::*member, const char *caption)
{
    return { name, Kind::Date, caption, nullptr, member };
}

// group indexes conductores (0 to 2) and is one less than the digit in the column name;
// shownCaption adds the 1 back.
constexpr ExtractColumn driver(const char *name, int group, QString DriverGroup::*field, const char *caption)
{
    return { name, Kind::Driver, caption, nullptr, nullptr, group, field };
}

// Table zolb as it is stored, with the captions of the issue screen's boxes and of its drivers grid.
const ExtractColumn kColumns[] = {
    text("nzolb", &ExtractRecord::nzolb, "EXTRACTO No."),
    date("fecha_elab", &ExtractRecord::fecha_elab, "FECHA DE ELABORACION"),
    text("nit_ct", &ExtractRecord::nit_ct, "NIT / CC"),
    text("contratante", &ExtractRecord::contratante, "RAZON SOCIAL"),
    { "convenio", Kind::Association, "Convenio, Consorcio, U. Temporal o Ninguno" },
    text("convenio_con", &ExtractRecord::convenio_con, "CON"),
    text("objeto_ct", &ExtractRecord::objeto_ct, "OBJETO CONTRATO"),
    text("destino_ct", &ExtractRecord::destino_ct, "ORIGEN - DESTINO DESCRIPCION RECORRIDO"),
    date("fecha_inicial", &ExtractRecord::fecha_inicial, "FECHA INICIAL DEL CONTRATO"),
    date("fecha_final", &ExtractRecord::fecha_final, "FECHA FINAL DEL CONTRATO"),
    text("placa", &ExtractRecord::placa, "PLACA"),
    text("modelo", &ExtractRecord::modelo, "MODELO"),
    text("marca", &ExtractRecord::marca, "MARCA"),
    text("clase", &ExtractRecord::clase, "CLASE"),
    text("num_int", &ExtractRecord::num_int, "NUM. INTERNO"),
    text("num_top", &ExtractRecord::num_top, "NUM. TARJETA DE OPERACION"),
    text("nom_resp", &ExtractRecord::nom_resp, "NOMBRE (Responsable Contratante)"),
    text("ced_resp", &ExtractRecord::ced_resp, "CEDULA (Responsable Contratante)"),
    text("dir_resp", &ExtractRecord::dir_resp, "DIRECCION (Responsable Contratante)"),
    text("tel_resp", &ExtractRecord::tel_resp, "TELEFONOS (Responsable Contratante)"),
    driver("conductor1", 0, &DriverGroup::cedula, "CEDULA"),
    driver("nombre_con1", 0, &DriverGroup::nombre, "NOMBRE"),
    driver("licencia_con1", 0, &DriverGroup::licencia, "LICENCIA"),
    driver("vigencia_con1", 0, &DriverGroup::vigencia, "VIGENCIA"),
    driver("conductor2", 1, &DriverGroup::cedula, "CEDULA"),
    driver("nombre_con2", 1, &DriverGroup::nombre, "NOMBRE"),
    driver("licencia_con2", 1, &DriverGroup::licencia, "LICENCIA"),
    driver("vigencia_con2", 1, &DriverGroup::vigencia, "VIGENCIA"),
    driver("conductor3", 2, &DriverGroup::cedula, "CEDULA"),
    driver("nombre_con3", 2, &DriverGroup::nombre, "NOMBRE"),
    driver("licencia_con3", 2, &DriverGroup::licencia, "LICENCIA"),
    driver("vigencia_con3", 2, &DriverGroup::vigencia, "VIGENCIA"),
};

// Keeps 0, 1 and 2 and maps every other value to 3, Ninguno: for example -1 → 3 and 7 → 3.
int association(int value)
{
    return value >= 0 && value <= 2 ? value : 3;
}

} // namespace

std::span<const ExtractColumn> extractColumns()
{
    // The array converts to a span over all of its 32 entries, in the order declared above.
    return kColumns;
}

const ExtractColumn *extractColumn(QStringView name)
{
    // A linear search with a case-sensitive exact match against the stored names; a name not in
    // the list gives nullptr.
    for (const ExtractColumn &column : kColumns) {
        if (name == QLatin1String(column.name))
            return &column;
    }
    return nullptr;
}

QString ExtractColumn::shownCaption() const
{
    const QString shown = QString::fromUtf8(caption);
    // Only driver fields gain their group number, counted from one: group 1 with caption "CEDULA"
    // shows as "CEDULA del conductor 2".
    return kind == Kind::Driver ? QStringLiteral("%1 del conductor %2").arg(shown).arg(group + 1) : shown;
}

const char *ExtractColumn::sqlType() const
{
    // Dates map to DATE, convenio to INTEGER, and text and driver fields fall through to TEXT.
    switch (kind) {
    case Kind::Date:
        return "DATE";
    case Kind::Association:
        return "INTEGER";
    case Kind::Text:
    case Kind::Driver:
        break;
    }
    return "TEXT";
}

QVariant ExtractColumn::storedValue(const ExtractRecord &record) const
{
    switch (kind) {
    case Kind::Text:
        return record.*text;
    case Kind::Date:
        // The date is bound as text through toIsoDate, in the form the header describes.
        return toIsoDate(record.*date);
    case Kind::Association:
        return record.convenio;
    case Kind::Driver: {
        // A group counts as empty when its cedula is empty, so a group with a name but no cedula
        // stores all four of its fields as null.
        const DriverGroup &g = record.conductores[group];
        // A group without a driver, or a field left empty, stays null.
        const QString value = g.isEmpty() ? QString() : g.*driverField;
        // An empty field is bound as a null typed as a string rather than as an empty text, so for
        // example licencia "" is stored null.
        return value.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(value);
    }
    }
    return {};
}

void ExtractColumn::read(ExtractRecord &record, const QVariant &stored) const
{
    // A stored null becomes an empty string before the kind is looked at, so text and driver
    // fields never keep a null.
    const QString value = stored.isNull() ? QString() : stored.toString();
    switch (kind) {
    case Kind::Text:
        record.*text = value;
        break;
    case Kind::Date:
        record.*date = fromIsoDate(value);
        break;
    case Kind::Association: {
        bool ok = false;
        // The stored variant is converted directly: a value that does not convert reads as 3, and
        // one outside 0 to 2 goes through association, so "1" reads as 1 and "5" as 3.
        const int convenio = stored.toInt(&ok);
        record.convenio = ok ? association(convenio) : 3;
        break;
    }
    case Kind::Driver:
        // Each driver field is read on its own. A group stored as nulls reads back with an empty
        // cedula and so counts as empty again.
        record.conductores[group].*driverField = value;
        break;
    }
}

// Copies the member as it is held in memory, with none of the conversions of storedValue or read;
// a driver column copies only its own field of its own group.
void ExtractColumn::copy(const ExtractRecord &from, ExtractRecord &to) const
{
    switch (kind) {
    case Kind::Text:
        to.*text = from.*text;
        break;
    case Kind::Date:
        to.*date = from.*date;
        break;
    case Kind::Association:
        to.convenio = from.convenio;
        break;
    case Kind::Driver:
        to.conductores[group].*driverField = from.conductores[group].*driverField;
        break;
    }
}

// Compares the values in memory; for a driver column only this one field of the group is compared.
bool ExtractColumn::same(const ExtractRecord &a, const ExtractRecord &b) const
{
    switch (kind) {
    case Kind::Text:
        return a.*text == b.*text;
    case Kind::Date:
        return a.*date == b.*date;
    case Kind::Association:
        return a.convenio == b.convenio;
    case Kind::Driver:
        return a.conductores[group].*driverField == b.conductores[group].*driverField;
    }
    // Reached only by a kind value outside the enum.
    return false;
}

} // namespace zolb::store
