#pragma once

#include "store/database.h"

#include <QDate>
#include <QList>
#include <QSqlError>
#include <QString>

#include <array>
#include <optional>

namespace zolb::store {

// One driver group of an extract: citizen id, name, licence number and its expiry ("dd/mm/yyyy").
struct DriverGroup {
    QString cedula, nombre, licencia, vigencia;
    bool isEmpty() const { return cedula.isEmpty(); }
    bool operator==(const DriverGroup &) const = default;
};

// A row of the extract table, as the save writes it and the viewer reads it.
// Stored nulls read as empty text.
struct ExtractRecord {
    QString nzolb;
    QDate fecha_elab;
    QString nit_ct, contratante;
    int convenio = 3; // 0 Convenio, 1 Consorcio, 2 U. Temporal, 3 Ninguno
    QString convenio_con, objeto_ct, destino_ct;
    QDate fecha_inicial, fecha_final;
    QString placa, modelo, marca, clase, num_int, num_top;
    QString nom_resp, ced_resp, dir_resp, tel_resp;
    std::array<DriverGroup, 3> conductores;

    bool operator==(const ExtractRecord &) const = default;
};

// One field that differs between two versions of an extract, by its column name, as stored.
struct FieldChange {
    QString field, before, after;
};
QList<FieldChange> changedFields(const ExtractRecord &before, const ExtractRecord &after);

// Adds the row. Driver groups without a driver stay null. False with the store's error.
bool insertExtract(const Database &database, const ExtractRecord &record, QSqlError *error);
// Rewrites every field of the stored row numbered nzolb, clearing the groups of removed drivers.
// False with the store's error, or when no such row exists.
bool rewriteExtract(const Database &database, const QString &nzolb, const ExtractRecord &record, QSqlError *error);

// The stored extract with that number, or nothing (also on a store error, which is reported). One
// attempt, as a read inside a transaction must be.
std::optional<ExtractRecord> readExtract(const Database &database, const QString &nzolb);

// The same, read outside any transaction: a server that went away is connected again first. A read that
// failed (reported through the database) is told apart from a number that is not stored.
struct ExtractLookup {
    bool readFailed = false;
    std::optional<ExtractRecord> record;
};
ExtractLookup lookUpExtract(const Database &database, const QString &nzolb);

} // namespace zolb::store
