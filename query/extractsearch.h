#pragma once

#include "store/database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace zolb::query {

// One line of the query screen's result grid.
struct ExtractHit {
    QString nzolb, contratante, fecha_inicial, placa, nombre_con1, nombre_con2;
    bool operator==(const ExtractHit &) const = default;
};

// The searches of the query screen over the stored extracts. Each gives its hits in the
// table's natural order, or nothing when the store failed (the error is reported).
class ExtractSearch
{
public:
    explicit ExtractSearch(store::Database database);

    std::optional<QList<ExtractHit>> byNumber(const QString &nzolb) const;
    std::optional<QList<ExtractHit>> byPlate(const QString &placa) const;
    std::optional<QList<ExtractHit>> byElaborationDate(const QDate &day) const;
    std::optional<QList<ExtractHit>> byContratante(const QString &name) const;
    // Only the first two drivers of an extract are looked at.
    std::optional<QList<ExtractHit>> byDriver(const QString &name) const;

    // Moves the elaboration date of every stored extract to five days before today, all or nothing.
    bool resetElaborationDates(const QDate &today) const;

    // The statement behind each search and the values it binds, in order ('?' placeholders);
    // plain SQL that any tool can run on the store.
    enum class Criterion { Number, Plate, ElaborationDate, Contratante, Driver };
    static QString statement(Criterion criterion);
    static QVariantList values(Criterion criterion, const QString &typed);

private:
    std::optional<QList<ExtractHit>> select(Criterion criterion, const QString &typed) const;

    store::Database m_database;
};

// Highest extract number first; two cells that are both whole numbers compare as numbers
// (exactly, whatever their length), otherwise as text.
void sortByNumberDescending(QList<ExtractHit> &hits);
int compareCells(const QString &a, const QString &b);

} // namespace zolb::query
