#pragma once

#include <QDate>
#include <QImage>
#include <QList>
#include <QString>

namespace zolb::document {

// One driver row of the page.
struct ConductorPagina {
    QString conductor; // identity number
    QString nombre_con;
    QString licencia_con;
    QString vigencia_con;
};

// The values one extract page is drawn from; an empty field prints nothing after its label.
struct datos_extracto {
    QString numextracto;
    QString razon;
    QString nit;
    QString numcontrato; // the contract number shown on the screen being printed
    QString contratante;
    QString nit_ct;
    QString objeto_ct;
    QString destino_ct;  // may carry its own line breaks
    int convenio = 3;    // 0 convenio, 1 consorcio, 2 unión temporal, 3 none
    QString convenio_con;
    QDate fecha_inicial;
    QDate fecha_final;

    QString placa;
    QString modelo;
    QString marca;
    QString clase;
    QString num_int;
    QString num_top;
    QList<ConductorPagina> conductores; // the drivers entered, in order; the page has room for three

    QString nom_resp;
    QString ced_resp;
    QString dir_resp;
    QString tel_resp;

    bool logos = true; // reprint page: whether the three logo images are drawn
    QImage qrCode;     // the verification code of this very number, drawn where the page shows QR.jpg
};

using DatosExtracto = datos_extracto;

} // namespace zolb::document
