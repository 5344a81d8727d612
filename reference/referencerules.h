#pragma once

#include <QString>

#include <optional>

namespace zolb::reference {

// One territorial office of the transport authority: the list entry and its code.
struct TerritorialOffice {
    const char *entry; // blanks at the end belong to the entry
    int code;
};
inline constexpr int kTerritorialOffices = 20;
extern const TerritorialOffice kTerritorialOfficeList[kTerritorialOffices];
inline constexpr int kDefaultTerritorialCode = 208;

// Leading digits of a stored number ("12A" reads 12; no digits read 0).
qint64 leadingNumber(const QString &text);

// The contract number typed into its box, or nothing when the box holds no whole number.
std::optional<qint64> contractNumber(const QString &typed);

// The company row as the company screen enters it.
struct CompanyEntry {
    QString nit, razon, office, resolution, year;
};
// A first company row needs every value: the extract number is made of them.
bool isCompleteFirstEntry(const CompanyEntry &entry);

} // namespace zolb::reference
