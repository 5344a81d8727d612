/*
 * Draws one extract page on a PageDevice in a fixed order from top to bottom. The order runs:
 * header, contract, route, association, validity dates, vehicle, up to three drivers, the
 * responsible party, and the footer. Drawing wraps the device so that the first refused box or
 * image stops all later drawing, and drawExtractPage reports this as ok together with the device's
 * error string. Issue-time pages and reprints differ in logos, fonts, contact set and footer
 * frames. The route is broken into lines before it is drawn, and the result tells whether that
 * changed it.
 */
#include "output/extractpage.h"

#include "output/installationsettings.h"
#include "output/pagedevice.h"

#include <QDir>

namespace zolb::output {

namespace {

const QString kArial = QStringLiteral("Arial");
const QString kVerdana = QStringLiteral("Verdana");
const QString kCrLf = QStringLiteral("\r\n");
// A route on one line longer than 140 characters gets one break.
constexpr int kBreakAt = 140;

const QString kNotice1 = QStringLiteral(
    "Señor Ente de Control, para comprobar la informacion y su integridad, por favor escanear el codigo QR "
    "con un lector QR, este llevará a un servidor certificado SSL");
const QString kNotice2 = QStringLiteral(
    ", donde se podrá verificar los datos autenticos, reales y veraz. Si no cuenta con lector puede "
    "comunicarse por Whatsapp ");

// Only this file name is drawn from the in-memory QR image.
const QString kQrImage = QStringLiteral("QR.jpg");

// The device operations of the page; after the first refusal nothing more is drawn.
class Drawing
{
public:
    Drawing(PageDevice &device, const QString &ruta, const QImage &qrCode)
        : m_device(device), m_ruta(ruta), m_qrCode(qrCode)
    {
    }

    bool ok() const { return m_ok; }

    // With endsLine true, the next textAtX writes on the following line, as the vehicle values
    // under their titles. False keeps it on the same line, as the column titles of a row frame.
    void text(double x, double y, const QString &value, bool endsLine = true)
    {
        // Only box and image can set m_ok to false; the text calls only read it.
        if (!m_ok)
            return;
        m_device.setPosition(x, y);
        m_device.print(value, endsLine);
    }
    // At x on the line the print position is on.
    void textAtX(double x, const QString &value, bool endsLine = true)
    {
        if (!m_ok)
            return;
        m_device.setX(x);
        m_device.print(value, endsLine);
    }
    void numberAtX(double x, int value)
    {
        if (!m_ok)
            return;
        m_device.setX(x);
        m_device.printNumber(value);
    }
    void box(double x1, double y1, double x2, double y2)
    {
        if (m_ok)
            m_ok = m_device.box(x1, y1, x2, y2);
    }
    // The QR code is the one made for this page's number, never a file another save may have replaced.
    void image(const QString &file, double x, double y, double width, double height)
    {
        if (!m_ok)
            return;
        const QString path = QDir(m_ruta).filePath(file);
        // The QR image is passed together with the path it would have under ruta; every other file
        // is loaded from that path.
        m_ok = file == kQrImage ? m_device.picture(m_qrCode, path, x, y, width, height)
                                : m_device.image(path, x, y, width, height);
    }
    PageDevice &device() { return m_device; }

private:
    PageDevice &m_device;
    QString m_ruta;
    QImage m_qrCode;
    bool m_ok = true;
};

void drawHeader(Drawing &d, const datos_extracto &datos, PageKind kind)
{
    const bool issue = kind == PageKind::IssueTime;
    d.image(kQrImage, 120, 19, 32, 32);
    // Issue pages always draw the three logos, while reprints draw them only when datos.logos is
    // set. Reprints use a smaller logo.jpg frame (40 by 20 at y 25, instead of 45 by 30 at y 20).
    if (issue || datos.logos) {
        d.image(QStringLiteral("logovigilado.jpg"), 80, 21, 38, 17);
        if (issue)
            d.image(QStringLiteral("logo.jpg"), 155, 20, 45, 30);
        else
            d.image(QStringLiteral("logo.jpg"), 155, 25, 40, 20);
        d.image(QStringLiteral("logomin.jpg"), 20, 22, 50, 13);
    }
    d.box(15, 20, 200, 50);

    const QString title1 = QStringLiteral("ZOLB DEL SERVICIO PUBLICO");
    const QString title2 = QStringLiteral("DE TRANSPORTE TERRESTRE AUTOMOTOR ESPECIAL");
    // titleX subtracts the length, so the 25-character title1 starts at x 65.
    d.text(titleX(90, title1), 52, title1);
    d.text(titleX(100, title2), 57, title2);
    d.text(titleX(97, datos.numextracto), 62, datos.numextracto);
    // Every later section prints at size 10 unless it sets its own size.
    d.device().setFontSize(10);
}

void drawContract(Drawing &d, const datos_extracto &datos)
{
    d.box(15, 50, 200, 69);
    d.box(15, 69, 200, 75);
    d.text(20, 70, QStringLiteral("RAZON SOCIAL : ") + datos.razon);
    d.text(140, 70, QStringLiteral("NIT : ") + datos.nit);
    d.box(15, 75, 200, 81);
    d.text(20, 76, QStringLiteral("CONTRATO No. : ") + datos.numcontrato);
    d.box(15, 81, 200, 87);
    d.text(20, 82, QStringLiteral("CONTRATANTE : ") + datos.contratante);
    d.text(140, 82, QStringLiteral("NIT/CC : ") + datos.nit_ct);
    d.box(15, 87, 200, 99);
    d.text(20, 88, QStringLiteral("OBJETO CONTRATO : "));
    // The label ended its line, so the object text starts under it at x 20.
    d.textAtX(20, datos.objeto_ct);
}

void drawDescription(Drawing &d, const QString &destino)
{
    d.box(15, 99, 200, 129);
    d.text(20, 100, QStringLiteral("ORIGEN-DESTINO, DESCRIBIENDO EL RECORRIDO : "));
    // The calls below go to the device directly and bypass Drawing's guard, so the guard is
    // checked once here.
    if (!d.ok())
        return;
    PageDevice &device = d.device();
    // The margin moves x = 0 under the description's first letter: every further line starts there.
    device.setPosition(20, 105);
    device.setFont(kArial, 8);
    device.setLeftMargin(20);
    device.print(destino);
    device.setFontSize(10);
    // The margin must be back at 0 before later sections call setPosition, or their x would be
    // shifted by 20. The "." prints where the route left off.
    device.setLeftMargin(0);
    device.print(QStringLiteral("."));
}

void drawAssociation(Drawing &d, const datos_extracto &datos)
{
    d.box(15, 129, 200, 135);
    d.text(20, 130, QStringLiteral("CONVENIO"));
    d.text(50, 130, QStringLiteral("CONSORCIO"));
    d.text(80, 130, QStringLiteral("UNION TEMPORAL"));
    d.text(120, 130, QStringLiteral("CON : ") + datos.convenio_con);
    // Values 0, 1 and 2 put the X after CONVENIO, CONSORCIO and UNION TEMPORAL; any other value
    // leaves no mark.
    const double mark = associationMarkX(datos.convenio);
    if (mark >= 0)
        d.text(mark, 130, QStringLiteral("X"));
}

void drawDateRow(Drawing &d, double top, const QString &label, const QDate &date)
{
    d.box(15, top, 200, top + 12);
    // A box of zero width draws the vertical divider between the label and DIA.
    d.box(70, top, 70, top + 12);
    d.text(20, top + 1, label);
    d.text(90, top + 1, QStringLiteral("DIA"));
    // An invalid date leaves the DIA, MES and AÑO titles without numbers.
    if (date.isValid())
        d.numberAtX(90, date.day());
    d.box(115, top, 115, top + 12);
    d.text(135, top + 1, QStringLiteral("MES"));
    if (date.isValid())
        d.numberAtX(135, date.month());
    d.box(160, top, 160, top + 12);
    d.text(175, top + 1, QStringLiteral("AÑO"));
    if (date.isValid())
        d.numberAtX(175, date.year());
}

void drawValidity(Drawing &d, const datos_extracto &datos)
{
    const QString title = QStringLiteral("VIGENCIA DEL CONTRATO");
    d.box(15, 135, 200, 141);
    d.text(titleX(100, title), 136, title);
    drawDateRow(d, 141, QStringLiteral("FECHA INICIAL : "), datos.fecha_inicial);
    // The rows span 141 to 153 and 153 to 165, which meets the vehicle title box at 165.
    drawDateRow(d, 153, QStringLiteral("FECHA VENCIMIENTO: "), datos.fecha_final);
}

void drawVehicle(Drawing &d, const datos_extracto &datos)
{
    const QString title = QStringLiteral("CARACTERISTICAS DEL VEHICULO");
    d.box(15, 165, 200, 171);
    d.text(titleX(100, title), 166, title);
    d.box(15, 171, 200, 183);
    d.text(25, 172, QStringLiteral("PLACA"));
    d.textAtX(24, datos.placa);
    d.box(48, 171, 48, 183);
    d.text(60, 172, QStringLiteral("MODELO"));
    d.textAtX(59, datos.modelo);
    d.box(88, 171, 88, 183);
    d.text(105, 172, QStringLiteral("MARCA"));
    d.textAtX(99, datos.marca);
    d.box(138, 171, 138, 183);
    d.text(155, 172, QStringLiteral("CLASE"));
    d.textAtX(149, datos.clase);
    d.box(15, 183, 200, 195);
    d.text(40, 184, QStringLiteral("NUMERO INTERNO"));
    d.textAtX(40, datos.num_int);
    d.box(110, 183, 110, 195);
    d.text(130, 184, QStringLiteral("NUMERO TARJETA DE OPERACION"));
    d.textAtX(135, datos.num_top);
}

// The five cells of a driver or responsible-party row, with its two-line label and column titles.
void drawRowFrame(Drawing &d, double a, const QString &label1, const QString &label2, const QString &column3,
                  const QString &column4)
{
    // Five cells between x 15 and 200, from a - 1 to a + 9.
    d.box(15, a - 1, 35, a + 9);
    d.box(35, a - 1, 105, a + 9);
    d.box(105, a - 1, 140, a + 9);
    d.box(140, a - 1, 175, a + 9);
    d.box(175, a - 1, 200, a + 9);
    // setFont below goes to the device directly, so a refused box stops here.
    if (!d.ok())
        return;
    d.device().setFont(kArial, 7);
    d.text(16, a, label1);
    d.textAtX(16, label2);
    d.text(36, a, QStringLiteral("Nombres y Apellidos"), false);
    d.textAtX(106, QStringLiteral("No. Cedula"), false);
    d.textAtX(141, column3, false);
    d.textAtX(176, column4);
}

double drawPeople(Drawing &d, const datos_extracto &datos)
{
    double a = 196;
    // At most three drivers reach the page; any further groups are not drawn.
    const qsizetype rows = std::min<qsizetype>(datos.conductores.size(), 3);
    for (qsizetype k = 0; k < rows && d.ok(); ++k) {
        const ConductorPagina &c = datos.conductores.at(k);
        drawRowFrame(d, a, QStringLiteral("DATOS DEL"), QStringLiteral("CONDUCTOR"),
                     QStringLiteral("No. Licencia Conduccion"), QStringLiteral("Vigencia"));
        if (!d.ok())
            break;
        d.device().setFont(kVerdana, 10);
        d.text(36, a + 3, c.nombre_con, false);
        d.textAtX(106, c.conductor, false);
        d.textAtX(141, c.licencia_con, false);
        d.textAtX(176, c.vigencia_con);
        // Each driver row moves the next row down by 11, so the responsible row starts at 196 with
        // no drivers and at 229 with three.
        a += 11;
    }

    const double r = a;
    drawRowFrame(d, r, QStringLiteral("RESPONSABLE"), QStringLiteral("CONTRATANTE"), QStringLiteral("Direccion"),
                 QStringLiteral("Telefono"));
    if (d.ok()) {
        d.device().setFontSize(10);
        d.text(36, r + 3, datos.nom_resp, false);
        d.textAtX(106, datos.ced_resp);
        // The address and telephone are printed at size 7, smaller than the name and cédula.
        d.device().setFontSize(7);
        d.text(141, r + 3, datos.dir_resp, false);
        d.textAtX(176, datos.tel_resp, false);
    }
    // The footer is placed from the responsible row's top.
    return r;
}

void drawContacts(Drawing &d, double f, const ContactSet &contacts)
{
    d.text(20, f + 3, contacts.address);
    d.textAtX(20, contacts.telephone);
    d.textAtX(20, contacts.email1);
    d.textAtX(20, contacts.email2);
}

double drawFooter(Drawing &d, double r, PageKind kind, const InstallationSettings &settings)
{
    // For example, r 229 gives f 241 and g 263. g is returned even on failure, so auxiliar is
    // always set.
    const double f = r + 12;
    const double g = f + 22;
    if (!d.ok())
        return g;
    d.device().setFont(kVerdana, 10);
    // An issue page gets one frame 30 high, with a divider at x 110 down to f + 22 and a line at
    // g. A reprint gets two frames 28 high, a box over the right half, and a frame from g to g +
    // 8.
    if (kind == PageKind::IssueTime) {
        d.box(15, f, 200, f + 30);
        drawContacts(d, f, settings.issueContacts);
        d.image(kQrImage, 85, f + 1, 20, 20);
        d.image(QStringLiteral("firma.jpg"), 125, f + 2, 40, 15);
        if (!d.ok())
            return g;
        d.device().setFontSize(6);
        d.text(140, f + 18, QStringLiteral("Firma Electrónica"));
        d.box(110, f, 110, f + 22);
        d.box(15, g, 200, g);
    } else {
        d.box(15, f, 110, f + 28);
        d.box(110, f, 200, f + 28);
        drawContacts(d, f, settings.reprintContacts);
        d.image(kQrImage, 90, f + 1, 20, 20);
        d.image(QStringLiteral("firma.jpg"), 125, f + 2, 50, 15);
        if (!d.ok())
            return g;
        d.device().setFontSize(6);
        d.box(110, f, 200, f + 22);
        d.box(15, g, 200, g + 8);
    }
    // The WhatsApp contact comes from the same set as the contacts drawn above.
    const ContactSet &contacts = kind == PageKind::IssueTime ? settings.issueContacts : settings.reprintContacts;
    d.text(17, g + 1, kNotice1);
    d.text(17, g + 4, verificationSite(settings) + kNotice2 + contacts.whatsapp);
    return g;
}

} // namespace

QString breakDescription(const QString &text)
{
    // Text with any line break is kept as it is, so breaks already stored or typed decide the
    // layout.
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        return text;
    if (text.size() <= kBreakAt)
        return text;
    // The search starts at index 139, so a blank at the 140th character counts. The break goes
    // after the blank. For a 200-character text with its first blank at index 150, the first line
    // is 151 characters. Only one break is ever added.
    const qsizetype blank = text.indexOf(QLatin1Char(' '), kBreakAt - 1);
    if (blank < 0)
        return kCrLf + text;
    return text.left(blank + 1) + kCrLf + text.mid(blank + 1);
}

double titleX(int base, const QString &text)
{
    // The shift is one unit per character: "VIGENCIA DEL CONTRATO" (21 characters) at base 100
    // starts at 79.
    return base - text.size();
}

double associationMarkX(int convenio)
{
    switch (convenio) {
    case 0:
        return 41;
    case 1:
        return 73;
    case 2:
        return 114;
    default:
        return -1;
    }
}

QString verificationSite(const InstallationSettings &settings)
{
    // The host is trimmed and prefixed with the scheme.
    return QStringLiteral("https://") + settings.verificationHost.trimmed();
}

ExtractPageResult drawExtractPage(PageDevice &device, const datos_extracto &datos, PageKind kind,
                                  const QString &ruta, const InstallationSettings &settings)
{
    ExtractPageResult result;
    result.destino_ct = breakDescription(datos.destino_ct);
    // The broken text is the one drawn. destinoChanged tells the caller it differs from
    // datos.destino_ct.
    result.destinoChanged = result.destino_ct != datos.destino_ct;

    // The run has set these already; repeating them keeps the page the same on any device state.
    device.setLeftMargin(0);
    device.setPosition(20, 20);
    // Issue pages keep the device's current face at size 10, while reprints switch to Verdana 12.
    // drawHeader sets size 10 afterwards in both cases.
    if (kind == PageKind::IssueTime)
        device.setFontSize(10);
    else
        device.setFont(kVerdana, 12);

    Drawing d(device, ruta, datos.qrCode);
    drawHeader(d, datos, kind);
    drawContract(d, datos);
    drawDescription(d, result.destino_ct);
    drawAssociation(d, datos);
    drawValidity(d, datos);
    drawVehicle(d, datos);
    const double r = drawPeople(d, datos);
    result.auxiliar = drawFooter(d, r, kind, settings);
    result.ok = d.ok();
    // The device's error is read only when a box or image was refused.
    if (!result.ok)
        result.error = device.errorString();
    return result;
}

} // namespace zolb::output
