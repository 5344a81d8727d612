/*
 * Builds the stored ExtractRecord from an IssueForm and checks the form beforehand.
 * firstMissingBox names the first empty required box, in a fixed order. extractRecord copies the
 * box-fed columns and then sets the number, date, contract object, convenio and up to three
 * drivers. For an extract handed back from storage, it keeps the stored values of whatever the
 * operator left unchanged. routeForStorage and routeForDisplay convert route line breaks between
 * the box and the row.
 */
#include "issue/issueform.h"

#include "store/extractcolumns.h"

#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace zolb::issue {

namespace {

bool isBlankMask(const QString &text)
{
    // A mask showing only prompt characters (underscores, slashes, blanks), or nothing at all,
    // counts as blank.
    static const QRegularExpression promptOnly(QStringLiteral("^[_/ ]*$"));
    return promptOnly.match(text).hasMatch();
}

// The columns whose boxes hand their value straight to the row; the save sets the others itself.
bool fromItsOwnBox(const store::ExtractColumn &column)
{
    static const QLatin1String kSavesOwn[] = { QLatin1String("nzolb"), QLatin1String("fecha_elab"),
                                               QLatin1String("objeto_ct") };
    // Driver columns and the three listed columns are left out because extractRecord sets them
    // itself.
    return column.kind != store::ExtractColumnKind::Driver
        && std::find(std::begin(kSavesOwn), std::end(kSavesOwn), QLatin1String(column.name)) == std::end(kSavesOwn);
}

// The values the operator did not touch, as they were stored.
void keepUntouched(const IssueForm &form, const HandedExtract &handed, store::ExtractRecord &record)
{
    for (const store::ExtractColumn &column : store::extractColumns()) {
        // Equal to what was shown when the extract was handed over means the operator left the box
        // alone, so the stored value is kept.
        if (fromItsOwnBox(column) && column.same(form.values, handed.shown.values))
            column.copy(handed.stored, record);
    }
    // objeto_ct is made from two boxes, so it is kept only when both are unchanged.
    if (form.objeto == handed.shown.objeto && form.tipoServicio == handed.shown.tipoServicio)
        record.objeto_ct = handed.stored.objeto_ct;
    if (form.conductores == handed.shown.conductores)
        record.conductores = handed.stored.conductores;
}

} // namespace

QString firstMissingBox(const IssueForm &form)
{
    const store::ExtractRecord &v = form.values;
    const struct {
        const QString &text;
        const char *box;
    } required[] = {
        { form.consecutivo, "Text1(0)" }, { form.objeto, "Text1(1)" }, { v.destino_ct, "Text1(2)" },
        { v.nit_ct, "Text2(0)" },         { v.contratante, "Text2(1)" }, { form.contrato, "Text2(2)" },
        { v.placa, "Text3(0)" },          { v.modelo, "Text3(1)" },    { v.marca, "Text3(2)" },
        { v.num_int, "Text3(3)" },        { v.num_top, "Text3(4)" },   { v.clase, "Text3(5)" },
    };
    for (const auto &r : required) {
        if (r.text.isEmpty())
            return QLatin1String(r.box);
    }
    if (form.conductores.isEmpty())
        return QStringLiteral("Text4(0)"); // where a driver is looked up before it is added
    // Example: a driver whose vigencia reads "__/__/____" stops the check at grid1.
    for (const store::DriverGroup &driver : form.conductores) {
        if (isBlankMask(driver.vigencia))
            return QStringLiteral("grid1");
    }
    return QString();
}

QString routeForStorage(const QString &boxText)
{
    QString text = boxText;
    // CR LF is brought to LF first, so breaks already stored as CR LF do not become CR CR LF.
    // Example: "A\r\nB\nC" becomes "A\nB\nC", then "A\r\nB\r\nC".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QString routeForDisplay(const QString &stored)
{
    QString text = stored;
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString objetoContrato(const IssueForm &form)
{
    return form.objeto + QLatin1Char(' ') + form.tipoServicio;
}

store::ExtractRecord extractRecord(const IssueForm &form, const QString &number, const QDate &elaborated,
                                   const HandedExtract *handed)
{
    store::ExtractRecord r;
    for (const store::ExtractColumn &column : store::extractColumns()) {
        if (fromItsOwnBox(column))
            column.copy(form.values, r);
    }
    r.nzolb = number.trimmed();
    r.fecha_elab = elaborated;
    r.objeto_ct = objetoContrato(form);
    // Only values 0 to 2 pass through; anything else, including -1, is stored as 3.
    r.convenio = form.values.convenio >= 0 && form.values.convenio <= 2 ? form.values.convenio : 3;
    // At most three drivers enter the record: extra ones are dropped, and with fewer the remaining
    // slots keep their defaults.
    for (int k = 0; k < 3 && k < form.conductores.size(); ++k)
        r.conductores[k] = form.conductores[k];
    // Applied last, so kept stored values overwrite what was just built from the form.
    if (handed)
        keepUntouched(form, *handed, r);
    return r;
}

} // namespace zolb::issue
