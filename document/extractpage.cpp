/*
 * Draws the extract page onto a PageDevice in two passes. PagePlan first builds every value's
 * cell, its text and how it fits there, and checkPlan refuses the whole page, naming the first
 * value that does not fit. Only then does Drawing issue the device calls, top to bottom; a refused
 * box or picture stops all later drawing. pageFits and footerFits run the plan alone, so a value
 * can be judged before a page exists. drawPeople returns the top of the responsible row, and the
 * footer and the returned auxiliar value are measured from it.
 */
#include "document/extractpage.h"

#include "base/installationsettings.h"
#include "document/pagecursor.h"
#include "document/pagedevice.h"
#include "document/pagefonts.h"
#include "document/qrcode.h"
#include "document/textfit.h"

#include <QDir>
#include <QHash>

namespace zolb::document {

namespace {

const QString kArial = QStringLiteral("Arial");
const QString kVerdana = QStringLiteral("Verdana");
const QString kCrLf = QStringLiteral("\r\n");
// breakDescription leaves a route of at most this many characters alone and otherwise breaks at
// the first blank found from index 139 on.
constexpr int kBreakAt = 140;

const QString kNotice1 = QStringLiteral(
    "Señor Ente de Control, para comprobar la informacion y su integridad, por favor escanear el codigo QR "
    "con un lector QR, este llevará a un servidor certificado SSL");
// Second half of the notice: the verification site goes before it and the footer's WhatsApp after
// it, all in the plan's "aviso" value.
const QString kNotice2 = QStringLiteral(
    ", donde se podrá verificar los datos autenticos, reales y veraz. Si no cuenta con lector puede "
    "comunicarse por Whatsapp ");

// Doubles as a key: for this file name Drawing::image draws the page's own code image, not
// whatever file is on disk.
const QString kQrImage = QStringLiteral("QR.jpg");

// A value of the page, the room it has and how it fits there.
struct PageValue {
    QString field;   // the record's field, or the footer line of the settings
    QString subject; // names it in a message: "El RECORRIDO"
    bool feminine = false;
    QString text;
    TextCell cell;
    // False leaves the print position where the text ended, so the next value of the row continues
    // on the same line.
    bool endsLine = true;
    bool nextLine = false; // drawn as it is, it goes on the line below the text before it
    FittedText fit;
    // Only values marked here are judged by footerFits.
    bool fromSettings = false; // a footer value of zolb.ini, the same on every extract

    // One line at the cell's own size: drawn with a plain print in whatever font the caller has
    // set, without touching the font.
    bool asIs() const { return fit.lines.size() == 1 && fit.points == cell.points; }
};

// Every value of one page, fitted before anything is drawn.
class PagePlan
{
public:
    PagePlan(const datos_extracto &datos, PageKind kind, const base::InstallationSettings &settings,
             const QString &rowFamily);

    // Looks a value up by the field name the constructor gave it; the names drawn must match those
    // added, including a driver's number suffix.
    const PageValue &at(const QString &field) const { return m_values.at(m_index.value(field)); }
    // The first value that cannot fit, or nullptr; with footerOnly, the first of the installation's own.
    const PageValue *unfit(bool footerOnly = false) const
    {
        // Values are kept in the order they were added, which follows the page downward, so the
        // message names the highest value that is too long.
        for (const PageValue &v : m_values) {
            if (!v.fit.fits && (!footerOnly || v.fromSettings))
                return &v;
        }
        return nullptr;
    }

private:
    void add(const QString &field, const QString &subject, bool feminine, const QString &text, const TextCell &cell,
             bool endsLine = true, bool nextLine = false)
    {
        // fromSettings starts false here; the constructor sets it on the value just appended.
        PageValue v{ field, subject, feminine, text, cell, endsLine, nextLine, {} };
        v.fit = fitValue(text, cell);
        // The index is taken before the append, so it is the position the new value gets.
        m_index.insert(field, m_values.size());
        m_values.append(v);
    }

    QList<PageValue> m_values;
    QHash<QString, qsizetype> m_index;
};

// The route as the page draws it: a break made by breakDescription is not the operator's, and is
// taken out again so that the page wraps the whole text by its width.
QString routeForPage(const QString &route)
{
    // Only the first CRLF is tried. Example: an operator's "Bogotá\r\nCali" joins to "BogotáCali",
    // which breakDescription returns unchanged; that differs from the input, so the operator's
    // break is kept.
    const qsizetype at = route.indexOf(kCrLf);
    if (at < 0)
        return route;
    QString joined = route;
    joined.remove(at, kCrLf.size());
    if (joined.contains(QLatin1Char('\n')) || joined.contains(QLatin1Char('\r')) || breakDescription(joined) != route)
        return route;
    return joined;
}

PagePlan::PagePlan(const datos_extracto &datos, PageKind kind, const base::InstallationSettings &settings,
                   const QString &rowFamily)
{
    const bool issue = kind == PageKind::IssueTime;
    // Issue pages draw the number in the row family at 10 pt; reprints use Verdana at 12 pt.
    const double titlePoints = issue ? 10 : 12;
    const QString titleFamily = issue ? rowFamily : kVerdana;
    const auto cell = [](double x, double y, double right, double top, double bottom, const QString &family,
                         double points) { return TextCell{ x, y, right, top, bottom, family, points }; };
    // A row of label and value between two frame lines: several lines use the whole row.
    const auto row = [&](double x, double frameTop, double right) {
        // The baseline sits 1 mm under the frame line; the cell spans 0.5 mm to 5.5 mm below it.
        return cell(x, frameTop + 1, right, frameTop + 0.5, frameTop + 5.5, rowFamily, 10);
    };

    // titleX shifts the number left by one millimetre per character: "12345" starts at x 92.
    add(QStringLiteral("numextracto"), QStringLiteral("El número del extracto"), false, datos.nzolb,
        cell(titleX(97, datos.nzolb), 62, 199, 62, 68.5, titleFamily, titlePoints));
    add(QStringLiteral("razon"), QStringLiteral("La RAZON SOCIAL de la empresa"), true,
        QStringLiteral("RAZON SOCIAL : ") + datos.razon, row(20, 69, 139));
    add(QStringLiteral("nit"), QStringLiteral("El NIT de la empresa"), false, QStringLiteral("NIT : ") + datos.nit,
        row(140, 69, 199));
    add(QStringLiteral("numcontrato"), QStringLiteral("El CONTRATO No."), false,
        QStringLiteral("CONTRATO No. : ") + datos.numcontrato, row(20, 75, 199));
    add(QStringLiteral("contratante"), QStringLiteral("El CONTRATANTE"), false,
        QStringLiteral("CONTRATANTE : ") + datos.contratante, row(20, 81, 139));
    add(QStringLiteral("nit_ct"), QStringLiteral("El NIT/CC del contratante"), false,
        QStringLiteral("NIT/CC : ") + datos.nit_ct, row(140, 81, 199));
    // The label "OBJETO CONTRATO : " ends its line at y 88, so with nextLine set the value is
    // drawn on the device's next line; a wrapped value starts at this top instead.
    const double objeto = 88 + PageFonts::lineHeight(rowFamily, 10);
    add(QStringLiteral("objeto_ct"), QStringLiteral("El OBJETO CONTRATO"), false, datos.objeto_ct,
        cell(20, objeto, 199, objeto, 98.5, rowFamily, 10), true, true);

    // The route fills its box with as many lines as it holds, the full stop below them.
    PageValue route{ QStringLiteral("destino_ct"), QStringLiteral("El RECORRIDO"), false,
                     routeForPage(datos.destino_ct), cell(20, 105, 199, 105, 128.5, kArial, 8), true, false, {} };
    // Added by hand because it is fitted as a block: 8-pt text on the spacing of 10-pt lines.
    // drawDescription draws it, not Drawing::value.
    route.fit = fitBlock(route.text, route.cell, PageFonts::lineHeight(kArial, 10));
    m_index.insert(route.field, m_values.size());
    m_values.append(route);

    add(QStringLiteral("convenio_con"), QStringLiteral("El nombre después de CON"), false,
        QStringLiteral("CON : ") + datos.convenio_con, row(120, 129, 199));

    // Vehicle values sit on the line below their titles, between the cell lines.
    const double line10 = PageFonts::lineHeight(kArial, 10);
    const auto below = [&](double x, double titleY, double right) {
        const double y = titleY + line10;
        // The value's line starts one 10-pt line below its title and must end 10.5 mm below the
        // title.
        return cell(x, y, right, y, titleY + 10.5, kArial, 10);
    };
    add(QStringLiteral("placa"), QStringLiteral("La PLACA"), true, datos.placa, below(24, 172, 47), true, true);
    add(QStringLiteral("modelo"), QStringLiteral("El MODELO"), false, datos.modelo, below(59, 172, 87), true, true);
    add(QStringLiteral("marca"), QStringLiteral("La MARCA"), true, datos.marca, below(99, 172, 137), true, true);
    add(QStringLiteral("clase"), QStringLiteral("La CLASE"), true, datos.clase, below(149, 172, 199), true, true);
    add(QStringLiteral("num_int"), QStringLiteral("El NUMERO INTERNO"), false, datos.num_int, below(40, 184, 109),
        true, true);
    add(QStringLiteral("num_top"), QStringLiteral("El NUMERO TARJETA DE OPERACION"), false, datos.num_top,
        below(135, 184, 199), true, true);

    // Driver and responsible-party values: 3 mm below the row's top, inside their cells.
    const auto person = [&](double x, double a, double right, const QString &family, double points) {
        // Each value gets a 5.5 mm tall cell starting 3 mm below the row's top.
        return cell(x, a + 3, right, a + 3, a + 8.5, family, points);
    };
    // Starts at 196 and steps 11 per driver, exactly as drawPeople does; the plan's cells and the
    // drawn frames count rows separately, so the two must stay equal.
    double a = 196;
    const QList<store::DriverGroup> drivers = datos.drivers();
    for (qsizetype k = 0; k < drivers.size(); ++k, a += 11) {
        const store::DriverGroup &c = drivers.at(k);
        const QString n = QString::number(k + 1);
        // Name, cédula and licence keep the line open so the next column continues on it; only the
        // vigencia ends the line.
        add(QStringLiteral("nombre_con") + n, QStringLiteral("El nombre del conductor ") + n, false, c.nombre,
            person(36, a, 104, kVerdana, 10), false);
        add(QStringLiteral("conductor") + n, QStringLiteral("La cédula del conductor ") + n, true, c.cedula,
            person(106, a, 139, kVerdana, 10), false);
        add(QStringLiteral("licencia_con") + n, QStringLiteral("La licencia del conductor ") + n, true,
            c.licencia, person(141, a, 174, kVerdana, 10), false);
        add(QStringLiteral("vigencia_con") + n, QStringLiteral("La vigencia de la licencia del conductor ") + n, true,
            c.vigencia, person(176, a, 199, kVerdana, 10));
    }
    // The responsible row takes the next row after the drivers: with two drivers a is 218.
    add(QStringLiteral("nom_resp"), QStringLiteral("El nombre del responsable"), false, datos.nom_resp,
        person(36, a, 104, kArial, 10), false);
    add(QStringLiteral("ced_resp"), QStringLiteral("La cédula del responsable"), true, datos.ced_resp,
        person(106, a, 139, kArial, 10));
    add(QStringLiteral("dir_resp"), QStringLiteral("La dirección del responsable"), true, datos.dir_resp,
        person(141, a, 174, kArial, 7), false);
    add(QStringLiteral("tel_resp"), QStringLiteral("El teléfono del responsable"), false, datos.tel_resp,
        person(176, a, 199, kArial, 7), false);

    // Contact lines stop short of the footer's QR image.
    const double f = a + 12;
    const double g = f + 22;
    // Issue and reprint pages take their footer lines and ini section from separate sets.
    const base::ContactSet &contacts = issue ? settings.issueContacts : settings.reprintContacts;
    const QString &section
        = issue ? base::InstallationSettings::kIssueContactsSection : base::InstallationSettings::kReprintContactsSection;
    const QString lines[] = { contacts.address, contacts.telephone, contacts.email1, contacts.email2 };
    const double contactLine = PageFonts::lineHeight(kVerdana, 10);
    // Messages name the key of zolb.ini that holds the line, which is where the office shortens it.
    for (int k = 0; k < 4; ++k) {
        // Lines go one Verdana line apart from f + 3; from the second on, nextLine draws each on
        // the line the previous one ended on.
        const double y = f + 3 + k * contactLine;
        add(QStringLiteral("contacto%1").arg(k + 1),
            QStringLiteral("La línea %1 de contacto del pie de página ([%2] %3 en zolb.ini)")
                .arg(k + 1)
                .arg(section, base::InstallationSettings::kContactKeys.at(k)),
            true, lines[k], cell(20, y, issue ? 84 : 89, y, y + contactLine, kVerdana, 10), true, k > 0);
        m_values.last().fromSettings = true;
    }
    // The site's name is the installation's own and may be long: this line may take the notice's
    // last free millimetres, on two lines, and a size a little below the rest.
    TextCell notice = cell(17, g + 4, 199, g + 3.6, g + 7.9, kVerdana, 6);
    // Allows the fit to shrink the notice from 6 pt down to 5 pt.
    notice.minimum = 5;
    add(QStringLiteral("aviso"),
        QStringLiteral("La dirección del sitio de verificación ([verificacion] host en zolb.ini) con el WhatsApp "
                       "del pie de página ([%1] whatsapp)")
            .arg(section),
        true, verificationSite(settings) + kNotice2 + contacts.whatsapp, notice);
    m_values.last().fromSettings = true;
}

// A default PageFit is the passing result; with footerOnly only the installation's own values are
// judged.
PageFit checkPlan(const PagePlan &plan, bool footerOnly = false)
{
    const PageValue *v = plan.unfit(footerOnly);
    if (!v)
        return {};
    // Gender picks the endings, e.g. "La PLACA es demasiado larga para la hoja: acórtela."
    const QString message = QStringLiteral("%1 es demasiado %2 para la hoja: %3.")
                                .arg(v->subject, v->feminine ? QStringLiteral("larga") : QStringLiteral("largo"),
                                     v->feminine ? QStringLiteral("acórtela") : QStringLiteral("acórtelo"));
    return { false, v->field, message };
}

// Copies of a page carry the same code: it is made crisp once. Serial numbers of images are never
// reused, so the key cannot match another code.
QImage crispCode(const QImage &code)
{
    // The cache is per thread, so pages drawn on different threads never share the image; it holds
    // only the last code seen.
    thread_local qint64 key = 0;
    thread_local QImage made;
    // A null image passes through unchanged and never touches the cache.
    if (code.isNull())
        return code;
    if (code.cacheKey() != key) {
        made = QrCode::crisp(code);
        key = code.cacheKey();
    }
    return made;
}

// The device operations of the page; after the first refusal nothing more is drawn.
class Drawing
{
public:
    Drawing(PageDevice &device, const QString &ruta, const QImage &qrCode)
        : m_device(device), m_ruta(ruta), m_qrCode(crispCode(qrCode))
    {
    }

    bool ok() const { return m_ok; }

    // Text calls never clear m_ok; only box and image record a refusal.
    void text(double x, double y, const QString &value, bool endsLine = true)
    {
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
    // A box with x1 equal to x2 serves as a vertical divider, as in the date and vehicle rows.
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
        // Pictures are read from the installation folder; for the code the path is passed with the
        // image already made.
        const QString path = QDir(m_ruta).filePath(file);
        m_ok = file == kQrImage ? m_device.picture(m_qrCode, path, x, y, width, height)
                                : m_device.image(path, x, y, width, height);
    }
    // A value as the plan fitted it: where it fits at its size on one line, drawn as always.
    void value(const PageValue &v)
    {
        if (!m_ok)
            return;
        // A nextLine value takes the line the device is on, not its cell's y.
        const double y = v.nextLine ? m_device.y() : v.cell.y;
        if (v.asIs()) {
            m_device.setPosition(v.cell.x, y);
            m_device.print(v.text, v.endsLine);
            return;
        }
        // The caller's font is saved and restored so the fitted size does not leak into later
        // values.
        const QString family = m_device.fontFamily();
        const double points = m_device.fontSize();
        m_device.setFont(v.cell.family, v.fit.points);
        // A single shrunk line stays on the row's y; several lines start at the cell's top and
        // step by the fitted size's line height.
        const double top = v.fit.lines.size() == 1 ? y : v.cell.top;
        const double step = PageFonts::lineHeight(v.cell.family, v.fit.points);
        for (qsizetype i = 0; i < v.fit.lines.size(); ++i) {
            const bool last = i == v.fit.lines.size() - 1;
            m_device.setPosition(v.cell.x, top + i * step);
            // Every line but the last ends its line; the last follows the value's own endsLine.
            m_device.print(v.fit.lines.at(i), !last || v.endsLine);
        }
        // Captured before the font is restored, so a value on the same row continues exactly where
        // this one ended.
        const double after = m_device.x();
        m_device.setFont(family, points);
        // What follows is placed as if the value had been one line at its size.
        if (v.endsLine)
            m_device.setPosition(0, y + m_device.lineHeight());
        else
            m_device.setPosition(after, y);
    }
    PageDevice &device() { return m_device; }

private:
    PageDevice &m_device;
    QString m_ruta;
    QImage m_qrCode;
    bool m_ok = true;
};

// The code picture is always drawn; the logos only on issue pages or when the extract asks for
// them.
void drawHeader(Drawing &d, const datos_extracto &datos, PageKind kind, const PagePlan &plan)
{
    const bool issue = kind == PageKind::IssueTime;
    d.image(kQrImage, 120, 19, 32, 32);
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
    // Crude centring: 25 characters at base 90 start at x 65.
    d.text(titleX(90, title1), 52, title1);
    d.text(titleX(100, title2), 57, title2);
    d.value(plan.at(QStringLiteral("numextracto")));
    // The number may have been drawn at 12 pt; the rows below expect 10 pt.
    d.device().setFontSize(10);
}

void drawContract(Drawing &d, const PagePlan &plan)
{
    // Each frame is drawn before the values inside it, so a refused frame stops its values as
    // well.
    d.box(15, 50, 200, 69);
    d.box(15, 69, 200, 75);
    d.value(plan.at(QStringLiteral("razon")));
    d.value(plan.at(QStringLiteral("nit")));
    d.box(15, 75, 200, 81);
    d.value(plan.at(QStringLiteral("numcontrato")));
    d.box(15, 81, 200, 87);
    d.value(plan.at(QStringLiteral("contratante")));
    d.value(plan.at(QStringLiteral("nit_ct")));
    d.box(15, 87, 200, 99);
    d.text(20, 88, QStringLiteral("OBJETO CONTRATO : "));
    d.value(plan.at(QStringLiteral("objeto_ct")));
}

void drawDescription(Drawing &d, const PageValue &route)
{
    d.box(15, 99, 200, 129);
    d.text(20, 100, QStringLiteral("ORIGEN-DESTINO, DESCRIBIENDO EL RECORRIDO : "));
    // The device is used directly below, bypassing Drawing's check, so a refusal so far must stop
    // here.
    if (!d.ok())
        return;
    PageDevice &device = d.device();
    // The margin moves x = 0 under the description's first letter: every further line starts there.
    device.setPosition(route.cell.x, route.cell.y);
    device.setFont(route.cell.family, route.fit.points);
    device.setLeftMargin(route.cell.x);
    // The fitted lines are joined with CRLF; the left margin makes each new line start at the
    // description's x.
    device.print(route.fit.lines.join(kCrLf));
    device.setFontSize(10);
    device.setLeftMargin(0);
    // The full stop is printed at 10 pt right after the last line, with the margin back at 0.
    device.print(QStringLiteral("."));
}

void drawAssociation(Drawing &d, const datos_extracto &datos, const PagePlan &plan)
{
    d.box(15, 129, 200, 135);
    d.text(20, 130, QStringLiteral("CONVENIO"));
    d.text(50, 130, QStringLiteral("CONSORCIO"));
    d.text(80, 130, QStringLiteral("UNION TEMPORAL"));
    d.value(plan.at(QStringLiteral("convenio_con")));
    // Values 0, 1 and 2 mark under CONVENIO, CONSORCIO and UNION TEMPORAL; any other value marks
    // nothing.
    const double mark = associationMarkX(datos.convenio);
    if (mark >= 0)
        d.text(mark, 130, QStringLiteral("X"));
}

void drawDateRow(Drawing &d, double top, const QString &label, const QDate &date)
{
    d.box(15, top, 200, top + 12);
    d.box(70, top, 70, top + 12);
    d.text(20, top + 1, label);
    d.text(90, top + 1, QStringLiteral("DIA"));
    // Each header ends its line, so the number prints on the next line at the header's x; an
    // invalid date leaves the column blank.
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
    drawDateRow(d, 153, QStringLiteral("FECHA VENCIMIENTO: "), datos.fecha_final);
}

void drawVehicle(Drawing &d, const PagePlan &plan)
{
    const QString title = QStringLiteral("CARACTERISTICAS DEL VEHICULO");
    d.box(15, 165, 200, 171);
    d.text(titleX(100, title), 166, title);
    d.box(15, 171, 200, 183);
    d.text(25, 172, QStringLiteral("PLACA"));
    d.value(plan.at(QStringLiteral("placa")));
    d.box(48, 171, 48, 183);
    d.text(60, 172, QStringLiteral("MODELO"));
    d.value(plan.at(QStringLiteral("modelo")));
    d.box(88, 171, 88, 183);
    d.text(105, 172, QStringLiteral("MARCA"));
    d.value(plan.at(QStringLiteral("marca")));
    d.box(138, 171, 138, 183);
    d.text(155, 172, QStringLiteral("CLASE"));
    d.value(plan.at(QStringLiteral("clase")));
    d.box(15, 183, 200, 195);
    d.text(40, 184, QStringLiteral("NUMERO INTERNO"));
    d.value(plan.at(QStringLiteral("num_int")));
    d.box(110, 183, 110, 195);
    d.text(130, 184, QStringLiteral("NUMERO TARJETA DE OPERACION"));
    d.value(plan.at(QStringLiteral("num_top")));
}

// The five cells of a driver or responsible-party row, with its two-line label and column titles.
void drawRowFrame(Drawing &d, double a, const QString &label1, const QString &label2, const QString &column3,
                  const QString &column4)
{
    d.box(15, a - 1, 35, a + 9);
    d.box(35, a - 1, 105, a + 9);
    d.box(105, a - 1, 140, a + 9);
    d.box(140, a - 1, 175, a + 9);
    d.box(175, a - 1, 200, a + 9);
    // As in drawDescription, the font is set on the device directly, so a refused frame must stop
    // here.
    if (!d.ok())
        return;
    d.device().setFont(kArial, 7);
    // The first label ends its line, putting the second label one 7-pt line below at the same x.
    d.text(16, a, label1);
    d.textAtX(16, label2);
    // Column titles share line a: each one keeps the line open until the last title ends it.
    d.text(36, a, QStringLiteral("Nombres y Apellidos"), false);
    d.textAtX(106, QStringLiteral("No. Cedula"), false);
    d.textAtX(141, column3, false);
    d.textAtX(176, column4);
}

double drawPeople(Drawing &d, const datos_extracto &datos, const PagePlan &plan)
{
    double a = 196;
    const qsizetype rows = datos.drivers().size();
    // Stops at the first refusal; the responsible frame is then refused by Drawing as well.
    for (qsizetype k = 0; k < rows && d.ok(); ++k) {
        const QString n = QString::number(k + 1);
        drawRowFrame(d, a, QStringLiteral("DATOS DEL"), QStringLiteral("CONDUCTOR"),
                     QStringLiteral("No. Licencia Conduccion"), QStringLiteral("Vigencia"));
        if (!d.ok())
            break;
        // As-is values print in the current font, so the font must equal the plan's Verdana 10 for
        // the drivers' cells.
        d.device().setFont(kVerdana, 10);
        d.value(plan.at(QStringLiteral("nombre_con") + n));
        d.value(plan.at(QStringLiteral("conductor") + n));
        d.value(plan.at(QStringLiteral("licencia_con") + n));
        d.value(plan.at(QStringLiteral("vigencia_con") + n));
        a += 11;
    }

    const double r = a;
    drawRowFrame(d, r, QStringLiteral("RESPONSABLE"), QStringLiteral("CONTRATANTE"), QStringLiteral("Direccion"),
                 QStringLiteral("Telefono"));
    if (d.ok()) {
        // The frame left Arial at 7 pt: name and cédula are planned at Arial 10, address and
        // telephone at Arial 7.
        d.device().setFontSize(10);
        d.value(plan.at(QStringLiteral("nom_resp")));
        d.value(plan.at(QStringLiteral("ced_resp")));
        d.device().setFontSize(7);
        d.value(plan.at(QStringLiteral("dir_resp")));
        d.value(plan.at(QStringLiteral("tel_resp")));
    }
    return r;
}

void drawContacts(Drawing &d, const PagePlan &plan)
{
    for (int k = 1; k <= 4; ++k)
        d.value(plan.at(QStringLiteral("contacto%1").arg(k)));
}

// Returns the notice's top line g whether or not drawing succeeded; the caller stores it as
// auxiliar.
double drawFooter(Drawing &d, double r, PageKind kind, const PagePlan &plan)
{
    const double f = r + 12;
    const double g = f + 22;
    if (!d.ok())
        return g;
    d.device().setFont(kVerdana, 10);
    // Issue pages draw one 30 mm frame split at x 110 and a rule at g; reprints draw two 28 mm
    // frames and a box around the notice.
    if (kind == PageKind::IssueTime) {
        d.box(15, f, 200, f + 30);
        drawContacts(d, plan);
        d.image(kQrImage, 85, f + 1, 20, 20);
        d.image(QStringLiteral("firma.jpg"), 125, f + 2, 40, 15);
        if (!d.ok())
            return g;
        // The caption and the notice below it use 6 pt.
        d.device().setFontSize(6);
        d.text(140, f + 18, QStringLiteral("Firma Electrónica"));
        d.box(110, f, 110, f + 22);
        d.box(15, g, 200, g);
    } else {
        d.box(15, f, 110, f + 28);
        d.box(110, f, 200, f + 28);
        drawContacts(d, plan);
        d.image(kQrImage, 90, f + 1, 20, 20);
        d.image(QStringLiteral("firma.jpg"), 125, f + 2, 50, 15);
        if (!d.ok())
            return g;
        d.device().setFontSize(6);
        d.box(110, f, 200, f + 22);
        d.box(15, g, 200, g + 8);
    }
    // The fixed notice goes at g + 1; the fitted "aviso" value follows in its own cell from g +
    // 3.6.
    d.text(17, g + 1, kNotice1);
    d.value(plan.at(QStringLiteral("aviso")));
    return g;
}

} // namespace

// A text that already has a line break is never changed. Example: 150 characters with their first
// blank from index 139 at index 145 give the first 146 characters, CRLF, then the rest; with no
// such blank, CRLF is put in front of the whole text.
QString breakDescription(const QString &text)
{
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        return text;
    if (text.size() <= kBreakAt)
        return text;
    const qsizetype blank = text.indexOf(QLatin1Char(' '), kBreakAt - 1);
    if (blank < 0)
        return kCrLf + text;
    return text.left(blank + 1) + kCrLf + text.mid(blank + 1);
}

double titleX(int base, const QString &text)
{
    // Subtracts the character count from base: a 25-character title at base 90 starts at x 65.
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

QString verificationSite(const base::InstallationSettings &settings)
{
    return QStringLiteral("https://") + settings.verificationHost.trimmed();
}

PageFit pageFits(const datos_extracto &datos, PageKind kind, const base::InstallationSettings &settings)
{
    // Judges with the cursor device's default family; drawExtractPage plans with the family its
    // device actually has.
    return checkPlan(PagePlan(datos, kind, settings, PageCursorDevice::kDefaultFamily));
}

PageFit footerFits(PageKind kind, const base::InstallationSettings &settings)
{
    // An empty extract with footerOnly judges only the installation's own footer lines, so they
    // can be checked with no extract.
    return checkPlan(PagePlan(datos_extracto(), kind, settings, PageCursorDevice::kDefaultFamily), true);
}

ExtractPageResult drawExtractPage(PageDevice &device, const datos_extracto &datos, PageKind kind,
                                  const QString &ruta, const base::InstallationSettings &settings)
{
    ExtractPageResult result;
    // The broken route is handed back, with destinoChanged telling the caller whether breaking
    // changed it.
    result.destino_ct = breakDescription(datos.destino_ct);
    result.destinoChanged = result.destino_ct != datos.destino_ct;

    // The run has set these already; repeating them keeps the page the same on any device state.
    device.setLeftMargin(0);
    device.setPosition(20, 20);
    if (kind == PageKind::IssueTime)
        device.setFontSize(10);
    else
        device.setFont(kVerdana, 12);

    // A value that cannot fit is never cut: the page is not drawn at all.
    const PagePlan plan(datos, kind, settings, device.fontFamily());
    const PageFit fit = checkPlan(plan);
    if (!fit.ok) {
        result.tooLong = fit.field;
        result.error = fit.message;
        return result;
    }

    // The order is fixed top to bottom: nextLine values and same-row values rely on where the
    // previous call left the device.
    Drawing d(device, ruta, datos.qrCode);
    drawHeader(d, datos, kind, plan);
    drawContract(d, plan);
    drawDescription(d, plan.at(QStringLiteral("destino_ct")));
    drawAssociation(d, datos, plan);
    drawValidity(d, datos);
    drawVehicle(d, plan);
    const double r = drawPeople(d, datos, plan);
    result.auxiliar = drawFooter(d, r, kind, plan);
    result.ok = d.ok();
    // The device's error is read only when something was refused.
    if (!result.ok)
        result.error = device.errorString();
    return result;
}

} // namespace zolb::document
