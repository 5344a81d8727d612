#include "issue/issueform.h"

#include <QRegularExpression>

namespace zolb::issue {

namespace {

bool isBlankMask(const QString &text)
{
    static const QRegularExpression promptOnly(QStringLiteral("^[_/ ]*$"));
    return promptOnly.match(text).hasMatch();
}

} // namespace

bool hasRequiredData(const IssueForm &form)
{
    const QString required[] = { form.consecutivo, form.objeto, form.destino, form.nit, form.razon, form.contrato,
                                 form.placa, form.modelo, form.marca, form.numInt, form.numTop, form.clase };
    bool complete = true; // every box is looked at, as the operator fills them in any order
    for (const QString &text : required)
        complete = complete && !text.isEmpty();
    return complete && !isBlankMask(form.vigenciaLicencia) && !form.conductores.isEmpty();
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

store::ExtractRecord extractRecord(const IssueForm &form, const QDate &elaborated)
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
    return r;
}

} // namespace zolb::issue
