#pragma once

#include "store/extractrecord.h"

namespace zolb::test {

// One stored extract with every field filled, each with a value of its own, so a value read from
// the wrong column shows. Tests change what their case needs.
inline store::ExtractRecord sampleExtract()
{
    store::ExtractRecord r;
    r.nzolb = QStringLiteral("208003414202400120007");
    r.fecha_elab = QDate(2024, 5, 6);
    r.contratante = QStringLiteral("COLEGIO O'HIGGINS");
    r.convenio = 2;
    r.convenio_con = QStringLiteral("SOCIO");
    r.nit_ct = QStringLiteral("900123");
    r.objeto_ct = QStringLiteral("TRANSPORTE DE PERSONAL EN UN VIAJE ESPECIAL ESCOLAR");
    r.destino_ct = QStringLiteral("BOGOTÁ - TUNJA\r\nTUNJA - BOGOTÁ");
    r.fecha_inicial = QDate(2024, 3, 5);
    r.fecha_final = QDate(2024, 4, 4);
    r.placa = QStringLiteral("ABC 123");
    r.modelo = QStringLiteral("2020");
    r.marca = QStringLiteral("CHEVROLET");
    r.clase = QStringLiteral("BUS");
    r.num_int = QStringLiteral("12");
    r.num_top = QStringLiteral("TOP-9");
    r.nom_resp = QStringLiteral("ANA PEÑA");
    r.ced_resp = QStringLiteral("52000111");
    r.dir_resp = QStringLiteral("CALLE 10 # 5-20");
    r.tel_resp = QStringLiteral("3001234567");
    r.conductores[0] = { QStringLiteral("111"), QStringLiteral("LUIS"), QStringLiteral("L1"), QStringLiteral("01/01/2030") };
    r.conductores[1] = { QStringLiteral("222"), QStringLiteral("EVA"), QStringLiteral("L2"), QStringLiteral("02/02/2030") };
    r.conductores[2] = { QStringLiteral("333"), QStringLiteral("JOSÉ"), QStringLiteral("L3"), QStringLiteral("03/03/2030") };
    return r;
}

} // namespace zolb::test
