#include "issue/issueform.h"

#include <QRegularExpression>

namespace zolb::issue {

namespace {

bool isBlankMask(const QString &text)
{
    static const QRegularExpression promptOnly(QStringLiteral("^[_/ ]*$"));
    return promptOnly.match(text).hasMatch();
}

// A stored value and the box it is read from.
template<typename Value>
struct FromBox {
    Value IssueForm::*box;
    Value store::ExtractRecord::*field;
};
const FromBox<QString> kTextFields[] = {
    { &IssueForm::razon, &store::ExtractRecord::contratante },
    { &IssueForm::convenioCon, &store::ExtractRecord::convenio_con },
    { &IssueForm::nit, &store::ExtractRecord::nit_ct },
    { &IssueForm::destino, &store::ExtractRecord::destino_ct },
    { &IssueForm::placa, &store::ExtractRecord::placa },
    { &IssueForm::modelo, &store::ExtractRecord::modelo },
    { &IssueForm::marca, &store::ExtractRecord::marca },
    { &IssueForm::clase, &store::ExtractRecord::clase },
    { &IssueForm::numInt, &store::ExtractRecord::num_int },
    { &IssueForm::numTop, &store::ExtractRecord::num_top },
    { &IssueForm::nomResp, &store::ExtractRecord::nom_resp },
    { &IssueForm::cedResp, &store::ExtractRecord::ced_resp },
    { &IssueForm::telResp, &store::ExtractRecord::tel_resp },
    { &IssueForm::dirResp, &store::ExtractRecord::dir_resp },
};
const FromBox<QDate> kDateFields[] = {
    { &IssueForm::fechaInicial, &store::ExtractRecord::fecha_inicial },
    { &IssueForm::fechaFinal, &store::ExtractRecord::fecha_final },
};

template<typename Value, std::size_t N>
void keepUntouched(const FromBox<Value> (&fields)[N], const IssueForm &form, const HandedExtract &handed,
                   store::ExtractRecord &record)
{
    for (const FromBox<Value> &f : fields) {
        if (form.*f.box == handed.shown.*f.box)
            record.*f.field = handed.stored.*f.field;
    }
}

// The values the operator did not touch, as they were stored.
void keepUntouched(const IssueForm &form, const HandedExtract &handed, store::ExtractRecord &record)
{
    keepUntouched(kTextFields, form, handed, record);
    keepUntouched(kDateFields, form, handed, record);
    if (form.objeto == handed.shown.objeto && form.tipoServicio == handed.shown.tipoServicio)
        record.objeto_ct = handed.stored.objeto_ct;
    if (form.convenio == handed.shown.convenio)
        record.convenio = handed.stored.convenio;
    if (form.conductores == handed.shown.conductores)
        record.conductores = handed.stored.conductores;
}

} // namespace

QString firstMissingBox(const IssueForm &form)
{
    const struct {
        const QString &text;
        const char *box;
    } required[] = {
        { form.consecutivo, "Text1(0)" }, { form.objeto, "Text1(1)" }, { form.destino, "Text1(2)" },
        { form.nit, "Text2(0)" },         { form.razon, "Text2(1)" },  { form.contrato, "Text2(2)" },
        { form.placa, "Text3(0)" },       { form.modelo, "Text3(1)" }, { form.marca, "Text3(2)" },
        { form.numInt, "Text3(3)" },      { form.numTop, "Text3(4)" }, { form.clase, "Text3(5)" },
    };
    for (const auto &r : required) {
        if (r.text.isEmpty())
            return QLatin1String(r.box);
    }
    if (form.conductores.isEmpty())
        return QStringLiteral("Text4(0)"); // where a driver is looked up before it is added
    for (const store::DriverGroup &driver : form.conductores) {
        if (isBlankMask(driver.vigencia))
            return QStringLiteral("grid1");
    }
    return QString();
}

QString routeForStorage(const QString &boxText)
{
    QString text = boxText;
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

store::ExtractRecord extractRecord(const IssueForm &form, const QDate &elaborated, const HandedExtract *handed)
{
    store::ExtractRecord r;
    r.fecha_elab = elaborated;
    r.nzolb = form.numero.trimmed();
    r.contratante = form.razon;
    r.convenio_con = form.convenioCon;
    r.nit_ct = form.nit;
    r.objeto_ct = objetoContrato(form);
    r.destino_ct = form.destino;
    r.fecha_inicial = form.fechaInicial;
    r.fecha_final = form.fechaFinal;
    r.placa = form.placa;
    r.modelo = form.modelo;
    r.marca = form.marca;
    r.clase = form.clase;
    r.num_int = form.numInt;
    r.num_top = form.numTop;
    r.nom_resp = form.nomResp;
    r.ced_resp = form.cedResp;
    r.tel_resp = form.telResp;
    r.dir_resp = form.dirResp;
    r.convenio = form.convenio >= 0 && form.convenio <= 2 ? form.convenio : 3;
    for (int k = 0; k < 3 && k < form.conductores.size(); ++k)
        r.conductores[k] = form.conductores[k];
    if (handed)
        keepUntouched(form, *handed, r);
    return r;
}

} // namespace zolb::issue
