#include "issue/numbering.h"

#include "store/datasource.h"
#include "store/values.h"

namespace zolb::issue {

QString consecutiveAfter(qint64 counter)
{
    const qint64 n = counter + 1;
    if (n == 10000)
        return QStringLiteral("0001");
    return store::fourDigitText(n);
}

std::optional<qint64> counterValue(const QString &stored)
{
    bool ok = false;
    const qint64 value = stored.trimmed().toLongLong(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

CompanyIds companyIds(const QVariant &direccion_t, const QString &resolucion_t, const QString &year)
{
    CompanyIds ids;
    bool isNumber = false;
    const qint64 office = direccion_t.toString().trimmed().toLongLong(&isNumber);
    ids.officeCode = isNumber ? QString::number(office) : direccion_t.toString().trimmed();
    ids.resolution = resolucion_t.trimmed();
    ids.shortYear = year.mid(2).trimmed();
    return ids;
}

QString composeExtractNumber(const ExtractNumberParts &parts)
{
    return parts.officeCode + parts.resolution + parts.habilitationYear + parts.contractYear + parts.contractNumber
        + parts.consecutive;
}

std::optional<CompanyIds> readCompanyIds(store::DataSource &empresa)
{
    empresa.setRecordSource(store::RecordSource::wholeTable(QStringLiteral("empresa")));
    if (!empresa.refresh() || empresa.isEmpty())
        return std::nullopt;
    empresa.moveFirst();
    return companyIds(empresa.value(QStringLiteral("direccion_t")), empresa.text(QStringLiteral("resolucion_t")),
                      empresa.text(QStringLiteral("Year")));
}

std::optional<QString> readNextConsecutive(store::DataSource &cextracto)
{
    if (!cextracto.refresh())
        return std::nullopt;
    if (cextracto.isEmpty())
        return consecutiveAfter(0);
    cextracto.moveFirst();
    const std::optional<qint64> counter = counterValue(cextracto.text(QStringLiteral("consecutivo")));
    if (!counter)
        return std::nullopt;
    return consecutiveAfter(*counter);
}

} // namespace zolb::issue
