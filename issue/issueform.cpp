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
