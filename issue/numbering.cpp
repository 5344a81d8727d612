/*
 * Builds the 21-digit extract number and checks it part by part. readCompanyIds and
 * readNextConsecutive reload a record set and turn its stored text into CompanyIds or the next
 * consecutive. composeExtractNumber joins the parts unchanged, and extractNumberProblem names the
 * first part that is not all digits of its fixed width. Because every width is fixed,
 * contractNumberOf can cut the contract digits back out of any number that passes.
 */
#include "issue/numbering.h"

#include "store/datasource.h"
#include "store/values.h"

namespace zolb::issue {

QString consecutiveAfter(qint64 counter)
{
    const qint64 n = counter + 1;
    // Only 10000 is sent back to the start, and to "0001" rather than "0000"; every other value
    // goes to fourDigitText as it is.
    if (n == 10000)
        return QStringLiteral("0001");
    return store::fourDigitText(n);
}

std::optional<qint64> counterValue(const QString &stored)
{
    bool ok = false;
    // The text is trimmed before parsing, so " 12 " reads as 12. An empty or non-numeric text
    // fails toLongLong and gives nothing.
    const qint64 value = stored.trimmed().toLongLong(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

namespace {

bool isDigits(const QString &text, int length)
{
    // Both the exact length and the plain ASCII range '0' to '9' are required, so a blank, a sign
    // or any other Unicode digit fails.
    if (text.size() != length)
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

QString fourDigitResolution(const QString &resolution)
{
    const QString trimmed = resolution.trimmed();
    // rightJustified pads shorter text and never cuts longer text. "34" becomes "0034" and passes.
    // "12345" stays five characters and "3a" becomes "003a"; both fail, so the trimmed text comes
    // back. The isEmpty test keeps an empty resolution empty instead of turning it into "0000".
    const QString padded = trimmed.rightJustified(ExtractNumberLayout::kResolution, u'0');
    return !trimmed.isEmpty() && isDigits(padded, ExtractNumberLayout::kResolution) ? padded : trimmed;
}

CompanyIds companyIds(const QVariant &direccion_t, const QString &resolucion_t, const QString &year)
{
    CompanyIds ids;
    bool isNumber = false;
    // A numeric text is rewritten in decimal, which drops leading zeros ("045" gives "45"). Any
    // other text is kept trimmed, so the check's message shows what was stored.
    const qint64 office = direccion_t.toString().trimmed().toLongLong(&isNumber);
    ids.officeCode = isNumber ? QString::number(office) : direccion_t.toString().trimmed();
    ids.resolution = fourDigitResolution(resolucion_t);
    // The first two characters are dropped before trimming, so "2019" gives "19" but " 2019" gives
    // "019".
    ids.shortYear = year.mid(2).trimmed();
    return ids;
}

QString composeExtractNumber(const ExtractNumberParts &parts)
{
    return parts.officeCode + parts.resolution + parts.habilitationYear + parts.contractYear + parts.contractNumber
        + parts.consecutive;
}

QString extractNumberProblem(const ExtractNumberParts &parts)
{
    using L = ExtractNumberLayout;
    struct Part {
        const QString &value;
        int length;
        const char *where;
    };
    // Listed in the order of the join, so the message reports the leftmost bad part only.
    const Part checks[] = {
        { parts.officeCode, L::kOffice, "El código de la DIRECCION TERRITORIAL de la empresa" },
        { parts.resolution, L::kResolution, "La RESOLUCION HABILITACION de la empresa" },
        { parts.habilitationYear, L::kHabilitationYear, "El AÑO HABILITACION de la empresa (sus dos últimas cifras)" },
        { parts.contractYear, L::kContractYear, "El AÑO EXP. CONTRATO" },
        { parts.contractNumber, L::kContractNumber, "El número de CONTRATO del contratante" },
        { parts.consecutive, L::kConsecutive, "El EXTRACTO No." },
    };
    for (const Part &part : checks) {
        if (!isDigits(part.value, part.length))
            return QStringLiteral("%1 debe tener %2 dígitos, sin letras, espacios ni signos (ahora dice \"%3\"). "
                                  "Corríjalo y vuelva a grabar. No se guardó nada.")
                .arg(QString::fromUtf8(part.where))
                .arg(part.length)
                .arg(part.value);
    }
    return {};
}

bool isSoundExtractNumber(const QString &number)
{
    return isDigits(number, ExtractNumberLayout::kLength);
}

QString contractNumberOf(const QString &number)
{
    if (!isSoundExtractNumber(number))
        return {};
    // The contract digits start after 3 + 4 + 2 + 4 = 13 characters and are 4 long.
    return number.mid(ExtractNumberLayout::kContractNumberAt, ExtractNumberLayout::kContractNumber);
}

std::optional<CompanyIds> readCompanyIds(store::DataSource &empresa)
{
    empresa.setRecordSource(store::RecordSource::wholeTable(QStringLiteral("empresa")));
    // A failed refresh and an empty table both give nothing, so the caller cannot tell them apart.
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
    // An empty counter table gives consecutiveAfter(0), which is "0001".
    if (cextracto.isEmpty())
        return consecutiveAfter(0);
    cextracto.moveFirst();
    const std::optional<qint64> counter = counterValue(cextracto.text(QStringLiteral("consecutivo")));
    // A stored counter that is not a number, or is negative, stops the save instead of restarting
    // the count.
    if (!counter)
        return std::nullopt;
    return consecutiveAfter(*counter);
}

} // namespace zolb::issue
