/*
 * Builds fixed sample data for page tests: a QR-like picture, a filled page record, installation
 * settings with both contact sets, and the page's pictures on disk. samplePage puts
 * sampleQrPicture into its record, and writePagePictures saves that same picture as QR.jpg beside
 * the default pictures, so a page built in memory and one read from the folder carry the same code
 * image. sampleSettings starts from the installation defaults and overrides only the verification
 * host and the two contact lists.
 */
#pragma once

#include "base/defaultpictures.h"
#include "base/installationsettings.h"
#include "document/datosextracto.h"

#include <QDir>
#include <QImage>
#include <QPainter>

namespace zolb::test {

// A picture that stands for a QR code on pages whose code nobody reads.
inline QImage sampleQrPicture()
{
    // The 330x330 picture is a 33x33 grid of 10-pixel cells.
    QImage qr(330, 330, QImage::Format_RGB32);
    qr.fill(Qt::white);
    QPainter p(&qr);
    // A cell is black when 7i + 3j is a multiple of 5, e.g. cell (0,0) and cell (1,1) where 7 + 3
    // = 10, but not (1,0) where it is 7; the pattern is the same on every call.
    for (int i = 0; i < 33; ++i)
        for (int j = 0; j < 33; ++j)
            if ((i * 7 + j * 3) % 5 == 0)
                p.fillRect(i * 10, j * 10, 10, 10, Qt::black);
    // The painter is ended before the image is returned, so all drawing is finished on the copy
    // handed out.
    p.end();
    return qr;
}

// A page record as the issue screen fills it, with a 21-character number and the given drivers.
inline document::datos_extracto samplePage(int drivers = 1)
{
    document::datos_extracto d;
    d.nzolb = QStringLiteral("568000123202401230007");
    d.razon = QStringLiteral("TRANSPORTES LA SABANA SAS");
    d.nit = QStringLiteral("900123456-7");
    d.numcontrato = QStringLiteral("0123");
    d.contratante = QStringLiteral("COLEGIO SAN JOSE");
    d.nit_ct = QStringLiteral("800765432");
    d.objeto_ct = QStringLiteral("TRANSPORTE ESCOLAR IDA Y REGRESO");
    d.destino_ct = QStringLiteral("BOGOTA - CHIA - BOGOTA");
    d.convenio = 3;
    d.fecha_inicial = QDate(2024, 3, 5);
    d.fecha_final = QDate(2024, 12, 31);
    d.placa = QStringLiteral("ABC123");
    d.modelo = QStringLiteral("2020");
    d.marca = QStringLiteral("CHEVROLET");
    d.clase = QStringLiteral("BUSETA");
    d.num_int = QStringLiteral("045");
    d.num_top = QStringLiteral("123456");
    const QStringList names = { QStringLiteral("PEDRO PEREZ"), QStringLiteral("JUAN GOMEZ"),
                                QStringLiteral("LUIS DIAZ") };
    // drivers must be 0 to 3, since names holds three entries; k = 1 gives document "1001", name
    // "JUAN GOMEZ", license "L1" and expiry "31/12/2026".
    for (int k = 0; k < drivers; ++k)
        d.conductores[k] = { QString::number(1000 + k), names.at(k), QStringLiteral("L%1").arg(k),
                             QStringLiteral("31/12/%1").arg(2025 + k) };
    d.nom_resp = QStringLiteral("MARIA RUIZ");
    d.ced_resp = QStringLiteral("52000111");
    d.dir_resp = QStringLiteral("CALLE 10 # 5-20");
    d.tel_resp = QStringLiteral("3001234567");
    d.qrCode = sampleQrPicture();
    return d;
}

// The defaults with a sample verification host and issue and reprint contact sets that differ in
// every entry, so a page shows which set it used.
inline base::InstallationSettings sampleSettings()
{
    base::InstallationSettings s = base::InstallationSettings::defaults();
    s.verificationHost = QStringLiteral("zolb.example.co");
    s.issueContacts = { QStringLiteral("CALLE 1 # 2-3"), QStringLiteral("Tel. 6011111 Cel 3001111111"),
                        QStringLiteral("uno@example.co"), QStringLiteral("dos@example.co"), QStringLiteral("3001111111") };
    s.reprintContacts = { QStringLiteral("CARRERA 9 # 8-7"), QStringLiteral("Tel. 6012222 6013333"),
                          QStringLiteral("tres@example.co"), QStringLiteral("cuatro@example.co"),
                          QStringLiteral("3002222222") };
    return s;
}

// The page's pictures in folder, the QR image included.
inline bool writePagePictures(const QString &folder)
{
    // A failure writing the default pictures stops here, before QR.jpg is written.
    if (!base::writeDefaultPictures(folder))
        return false;
    // The result is the outcome of saving the QR picture as JPG.
    return sampleQrPicture().save(QDir(folder).filePath(QStringLiteral("QR.jpg")), "JPG");
}

} // namespace zolb::test
