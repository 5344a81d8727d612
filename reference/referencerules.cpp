/*
 * Holds the fixed list of territorial offices and small readers for values the reference screens
 * take in: a stored number's leading digits, a typed contract number, and the check of a first
 * company row.
 */
#include "reference/referencerules.h"

#include <QRegularExpression>

namespace zolb::reference {

const TerritorialOffice kTerritorialOfficeList[kTerritorialOffices] = {
    { "Antioquia - Chocó", 305 },
    { "Atlántico", 208 },
    { "Bolívar - San Andrés - Prov.", 213 },
    { "Boyacá - Casanare", 415 },
    { "Caldas", 317 },
    { "Cauca", 319 },
    { "César ", 220 },
    { "Córdoba - Sucre  ", 223 },
    { "Cundinamarca ", 425 },
    { "Guajira  ", 241 },
    { "Huila - Caquetá", 441 },
    { "Magdalena ", 247 },
    { "Meta - Vaupés - Vichada", 550 },
    { "Nariño - Putamayo", 352 },
    { "N/Santander - Arauca  ", 454 },
    { "Quindío", 363 },
    { "Risaralda", 366 },
    { "Santander", 468 },
    { "Tolima ", 473 },
    { "Valle del Cauca ", 376 },
};

qint64 leadingNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype digits = 0;
    // Only ASCII digits count, because QChar::isDigit also accepts other scripts' digits. At most
    // 18 are taken so the value fits a qint64: " 1234567890123456789" reads 123456789012345678,
    // and "" reads 0.
    while (digits < trimmed.size() && digits < 18 && trimmed.at(digits).isDigit() && trimmed.at(digits).unicode() < 128)
        ++digits;
    return trimmed.left(digits).toLongLong();
}

std::optional<qint64> contractNumber(const QString &typed)
{
    // One to nine digits, with optional blanks around them; "12a", an empty box or a tenth digit
    // give nothing.
    static const QRegularExpression digits(QStringLiteral("^\\s*(\\d{1,9})\\s*$"));
    const QRegularExpressionMatch match = digits.match(typed);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

bool isCompleteFirstEntry(const CompanyEntry &entry)
{
    for (const QString *value : { &entry.nit, &entry.razon, &entry.office, &entry.resolution, &entry.year }) {
        if (value->isEmpty())
            return false;
    }
    return true;
}

} // namespace zolb::reference
