#include "issue/pagevalues.h"

namespace zolb::issue {

document::DatosExtracto pageValues(const store::ExtractRecord &record, const Company &company,
                                 const QString &contractNumber)
{
    document::DatosExtracto page;
    page.numextracto = record.nzolb;
    page.razon = company.razon;
    page.nit = company.nit;
    page.numcontrato = contractNumber;
    page.contratante = record.contratante;
    page.nit_ct = record.nit_ct;
    page.objeto_ct = record.objeto_ct;
    page.destino_ct = record.destino_ct;
    page.convenio = record.convenio;
    page.convenio_con = record.convenio_con;
    page.fecha_inicial = record.fecha_inicial;
    page.fecha_final = record.fecha_final;
    page.placa = record.placa;
    page.modelo = record.modelo;
    page.marca = record.marca;
    page.clase = record.clase;
    page.num_int = record.num_int;
    page.num_top = record.num_top;
    for (const store::DriverGroup &driver : record.conductores) {
        if (!driver.isEmpty())
            page.conductores.append({ driver.cedula, driver.nombre, driver.licencia, driver.vigencia });
    }
    page.nom_resp = record.nom_resp;
    page.ced_resp = record.ced_resp;
    page.dir_resp = record.dir_resp;
    page.tel_resp = record.tel_resp;
    return page;
}

} // namespace zolb::issue
