/*
 * Checks where and how drawExtractPage lays out an extract page, by drawing onto a RecordingDevice
 * and querying the operations it keeps. Each operation records its kind, position, text, family
 * and points. Helpers pick operations by text or kind, compare positions in millimetres, and
 * select the route description's lines by where they sit. Cases cover title typefaces per
 * PageKind, the 140-character description break, route wrapping, and long values shrinking and
 * wrapping in their cells. They also cover refusals on which pageFits and drawExtractPage agree,
 * the association mark, split dates, driver rows that push the footer down, logos, footers and
 * missing pictures. initTestCase writes the pictures once into m_dir, and cases that change
 * m_settings put it back.
 */
#include "document/extractpage.h"
#include "document/pagefonts.h"
#include "document/recordingdevice.h"
#include "support/samplepage.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zolb;
using namespace zolb::document;
using Kind = document::RecordingDevice::Kind;
using Op = document::RecordingDevice::Operation;

Q_DECLARE_METATYPE(zolb::document::PageKind)

class TstExtractPage : public QObject
{
    Q_OBJECT

private:
    // Holds the page pictures shared by every case; missingImageStopsThePage uses its own folder
    // so it can delete pictures.
    QTemporaryDir m_dir;
    base::InstallationSettings m_settings = test::sampleSettings();

    // Draws with the shared picture folder and settings; kind defaults to IssueTime.
    document::ExtractPageResult draw(document::RecordingDevice &device, const document::datos_extracto &datos, document::PageKind kind = document::PageKind::IssueTime)
    {
        return document::drawExtractPage(device, datos, kind, m_dir.path(), m_settings);
    }

    // Positions are compared exactly, in mm. An empty family or zero points skips that check, so
    // callers check the typeface only where it matters. A failed null check returns from this
    // helper before op is dereferenced.
    static void checkText(const std::optional<Op> &op, double x, double y, const QString &family = QString(),
                          double points = 0)
    {
        QVERIFY2(op, "text not drawn");
        QCOMPARE(op->x, x);
        QCOMPARE(op->y, y);
        if (!family.isEmpty())
            QCOMPARE(op->family, family);
        if (points > 0)
            QCOMPARE(op->points, points);
    }

    // Built from two corners rather than from width and height, so the cell data reads as left,
    // top, right, bottom.
    static QRectF cellRect(double left, double top, double right, double bottom)
    {
        return QRectF(QPointF(left, top), QPointF(right, bottom));
    }

    // The description's lines: Arial texts at x = 20 inside its box, the full stop excepted.
    static QList<Op> routeLines(const document::RecordingDevice &device)
    {
        QList<Op> lines;
        // The band from 105 to 129 mm is the description's box. The 8-point cap drops larger texts
        // drawn at x = 20 inside the band.
        for (const Op &op : device.ofKind(Kind::Text))
            if (op.y >= 105 && op.y < 129 && op.x == 20 && op.points <= 8)
                lines.append(op);
        return lines;
    }

    // One "x y points text" string per operation, so two drawings compare line for line and a
    // failure message shows the whole layout.
    static QStringList describe(const QList<Op> &texts)
    {
        QStringList out;
        for (const Op &op : texts)
            out.append(QStringLiteral("%1 %2 %3 %4").arg(op.x).arg(op.y).arg(op.points).arg(op.text));
        return out;
    }

    // Positions count from 1. A listed position holds a blank; any other position i holds 'A' + i
    // % 26, so position 1 is 'B', 25 is 'Z' and 26 is 'A'. With no positions listed, the text has
    // no blank to break at.
    static QString longText(int length, QList<int> blanksAt)
    {
        QString text;
        for (int i = 1; i <= length; ++i)
            text += blanksAt.contains(i) ? QLatin1Char(' ') : QLatin1Char('A' + i % 26);
        return text;
    }

private slots:
    void initTestCase()
    {
        // Each case draws with the same pictures, so a failure here would make every drawing fail.
        QVERIFY(m_dir.isValid());
        QVERIFY(test::writePagePictures(m_dir.path()));
    }

    // A line is measured character by character; it must come out exactly as wide as the font lays
    // out the whole line, or the page would wrap and fit differently than it draws.
    void textWidthsAreTheWholeLinesWidths_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("points");
        QTest::addColumn<QString>("line");
        // The lines hold ligature and kerning pairs, a combining accent, a tab, a character
        // outside the basic plane, and an empty line. These are the places where summing
        // per-character widths most easily drifts from the whole line.
        const QStringList lines {
            QStringLiteral("TRANSPORTES LA SABANA S.A.S. - NIT 900.123.456-7"),
            QStringLiteral("Año: 2026, ruta BOGOTÁ - CHÍA - ZIPAQUIRÁ; señor Núñez (C.C. 80.000.001)"),
            QStringLiteral("fi fl ffi  AV WA To 1/2 ½ € • “comillas” ‘simples’"),
            QStringLiteral("e\u0301 combinada, tab\tdentro, 𝐀 fuera del plano básico"),
            QString(),
        };
        // Three family and size pairs times five lines give fifteen rows, tagged with the family,
        // the size and the line's first 12 characters.
        for (const auto &[family, points] : { std::pair(QStringLiteral("Arial"), 10.0), std::pair(QStringLiteral("Arial"), 7.5),
                                              std::pair(QStringLiteral("Verdana"), 8.0) })
            for (const QString &line : lines)
                QTest::addRow("%s %.1f: %s", qPrintable(family), points, qPrintable(line.left(12))) << family << points << line;
    }
    void textWidthsAreTheWholeLinesWidths()
    {
        QFETCH(QString, family);
        QFETCH(double, points);
        QFETCH(QString, line);
        // The reference is a one-pixel device at 1200 dpi: 1200 / 25.4 × 1000 rounds to 47244 dots
        // per metre. A width in its pixels times 25.4 / 1200 is a width in millimetres.
        QImage reference(1, 1, QImage::Format_RGB32);
        reference.setDotsPerMeterX(qRound(1200 / 25.4 * 1000));
        reference.setDotsPerMeterY(qRound(1200 / 25.4 * 1000));
        const double whole = QFontMetricsF(document::PageFonts::font(family, points), &reference).horizontalAdvance(line) * 25.4 / 1200;
        for (int twice = 0; twice < 2; ++twice) // measured, then from what was learnt
            QCOMPARE(document::PageFonts::width(line, family, points), whole);
    }

    // Issue-time titles use the device's 10 pt Arial, while reprints use 12 pt Verdana.
    void titles_data()
    {
        QTest::addColumn<document::PageKind>("kind");
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("points");
        QTest::newRow("issue-time: device typeface") << document::PageKind::IssueTime << QStringLiteral("Arial") << 10.0;
        QTest::newRow("reprint") << document::PageKind::Reprint << QStringLiteral("Verdana") << 12.0;
    }
    void titles()
    {
        QFETCH(document::PageKind, kind);
        QFETCH(QString, family);
        QFETCH(double, points);
        document::RecordingDevice device;
        QVERIFY(draw(device, test::samplePage(), kind).ok);
        // The three title lines sit 5 mm apart, at y = 52, 57 and 62, each with its own x.
        checkText(device.firstText(QStringLiteral("ZOLB DEL SERVICIO PUBLICO")), 65, 52, family, points);
        checkText(device.firstText(QStringLiteral("DE TRANSPORTE TERRESTRE AUTOMOTOR ESPECIAL")), 58, 57, family,
                  points);
        checkText(device.firstText(QStringLiteral("568000123202401230007")), 76, 62, family, points);
        // The rows below are 10 pt in the same typeface.
        checkText(device.firstText(QStringLiteral("RAZON SOCIAL : TRANSPORTES LA SABANA SAS")), 20, 70, family, 10);
        checkText(device.firstText(QStringLiteral("NIT/CC : 800765432")), 140, 82);
        checkText(device.firstText(QStringLiteral("TRANSPORTE ESCOLAR IDA Y REGRESO")), 20, 88 + 4);
        checkText(device.firstText(QStringLiteral("VIGENCIA DEL CONTRATO")), 79, 136, QStringLiteral("Arial"), 10);
        checkText(device.firstText(QStringLiteral("CARACTERISTICAS DEL VEHICULO")), 72, 166);
    }

    // With nzolb cleared, drawing still succeeds, and nothing but empty text may sit at y = 62,
    // where the number line goes.
    void emptyNumberPrintsNothing()
    {
        document::datos_extracto datos = test::samplePage();
        datos.nzolb.clear();
        document::RecordingDevice device;
        QVERIFY(draw(device, datos).ok);
        for (const Op &op : device.ofKind(Kind::Text))
            QVERIFY(op.y != 62 || op.text.isEmpty());
    }

    // The rows show the rule. Up to 140 characters are kept as they are. Longer text gets a CRLF
    // right after its first blank at position 140 or later, so a 300-character text with blanks at
    // 139 and 150 splits 150 + 150. With no such blank, the CRLF goes before the whole text and
    // the first line is empty. A text that already holds a CRLF comes back unchanged, even with a
    // 160-character first line.
    void descriptionBreak_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        const QString exact = longText(140, { 10, 50 });
        const QString at140 = longText(141, { 140 });
        const QString long300 = longText(300, { 20, 139, 150, 200 });
        const QString noBlank = longText(150, { 10, 100 });
        const QString own = longText(160, { 150 }) + QStringLiteral("\r\n") + QStringLiteral("SEGUNDA");
        QTest::newRow("140 on one line") << exact << QStringList{ exact };
        QTest::newRow("141, blank at 140") << at140 << QStringList{ at140.left(140), at140.mid(140) };
        QTest::newRow("300, first blank from 140 on") << long300 << QStringList{ long300.left(150), long300.mid(150) };
        QTest::newRow("no blank from 140 on") << noBlank << QStringList{ QString(), noBlank };
        QTest::newRow("own line break") << own << QStringList{ own.left(160), QStringLiteral("SEGUNDA") };
        QTest::newRow("short") << QStringLiteral("BOGOTA") << QStringList{ QStringLiteral("BOGOTA") };
    }
    void descriptionBreak()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        // The expected text is the row's lines joined with CRLF.
        QCOMPARE(document::breakDescription(text), lines.join(QStringLiteral("\r\n")));

        // The text handed back for the screen's box keeps the break; the page is not bound to it.
        document::datos_extracto datos = test::samplePage();
        datos.destino_ct = text;
        document::RecordingDevice first;
        const document::ExtractPageResult result = draw(first, datos);
        QVERIFY(result.ok);
        QCOMPARE(result.destino_ct, document::breakDescription(text));
        // destinoChanged is true exactly when the text handed back differs from the text given.
        QCOMPARE(result.destinoChanged, result.destino_ct != text);

        // Second drawing of the same screen: the text handed back is printed unchanged.
        datos.destino_ct = result.destino_ct;
        document::RecordingDevice second;
        const document::ExtractPageResult again = draw(second, datos);
        QVERIFY(!again.destinoChanged);
        QCOMPARE(again.destino_ct, result.destino_ct);
        // Both drawings lay out the route identically even though the second text carries the
        // inserted CRLF.
        QCOMPARE(describe(routeLines(second)), describe(routeLines(first)));
    }

    // lines is the number of description lines expected on the page. Zero skips the count and
    // instead requires the text to shrink below 8 pt. The blank-separated route repeats a list of
    // towns and is cut to exactly 250 characters; four copies make 1000.
    void routeOnPage_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("lines");
        QString blanks;
        while (blanks.size() < 250)
            blanks += QStringLiteral("BOGOTA - CHIA - CAJICA - ZIPAQUIRA - ");
        blanks.truncate(250);
        QTest::newRow("short") << QStringLiteral("BOGOTA - CHIA - BOGOTA") << 1;
        QTest::newRow("own line breaks") << QStringLiteral("IDA: BOGOTA - CHIA\r\nREGRESO: CHIA - BOGOTA") << 2;
        QTest::newRow("140 capitals") << longText(140, { 10, 50 }) << 2;
        QTest::newRow("250 with blanks") << blanks << 3;
        QTest::newRow("250 without blanks") << longText(250, {}) << 3;
        QTest::newRow("1000 with blanks, smaller") << (blanks + blanks + blanks + blanks) << 0;
    }
    void routeOnPage()
    {
        QFETCH(QString, route);
        QFETCH(int, lines);
        document::datos_extracto datos = test::samplePage();
        datos.destino_ct = route;
        document::RecordingDevice device;
        QVERIFY(draw(device, datos).ok);

        // Lines measured in the page's own font fit between x = 20 and the box's right line, and
        // nothing of the text is lost at the breaks.
        const QList<Op> printed = routeLines(device);
        // Only rows with a non-zero count fix how many lines are drawn.
        if (lines > 0)
            QCOMPARE(printed.size(), lines);
        QString drawn;
        for (qsizetype i = 0; i < printed.size(); ++i) {
            const Op &op = printed.at(i);
            QCOMPARE(op.x, 20.0);
            QCOMPARE(op.family, QStringLiteral("Arial"));
            QVERIFY(op.points >= 6 && op.points <= 8);
            // Line i sits i line heights below 105, where a line height is points ×
            // kLineHeightPerPoint at the line's own size.
            QCOMPARE(op.y, 105 + op.points * document::RecordingDevice::kLineHeightPerPoint * i);
            // Each line must end before x = 199, measured with PageFonts::width at the line's own
            // family and size.
            QVERIFY2(20 + document::PageFonts::width(op.text, op.family, op.points) < 199, qPrintable(op.text));
            drawn += op.text;
        }
        // Whitespace is stripped from both sides because breaks may drop or move blanks and CRLFs.
        // Every other character must be drawn, in order.
        const auto letters = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
        QCOMPARE(letters(drawn), letters(route));
        // The full stop stays inside the box, below the last line.
        const Op stop = *device.firstText(QStringLiteral("."));
        QCOMPARE(stop.y, printed.last().y + printed.last().points * document::RecordingDevice::kLineHeightPerPoint);
        // The stop's own 10 pt Arial height must still end above the box's lower edge at 129.
        QVERIFY(stop.y + document::PageFonts::lineHeight(QStringLiteral("Arial"), 10) < 129);
        if (lines == 0)
            QVERIFY2(printed.first().points < 8, "a route of four blocks' length is drawn smaller");

        // The screen's own 140-character break does not change the page.
        datos.destino_ct = document::breakDescription(route);
        document::RecordingDevice again;
        QVERIFY(draw(again, datos).ok);
        QCOMPARE(describe(routeLines(again)), describe(printed));
    }

    // Values too long for their places: drawn smaller, then on a second line where the cell is
    // tall enough, never past the cell's lines. Cells are (left, top, right, bottom) in mm.
    void longValuesStayInTheirCells_data()
    {
        // lines counts the texts that must start inside the cell. A field's label, such as "RAZON
        // SOCIAL : ", is drawn with its value and is part of those texts.
        QTest::addColumn<document::PageKind>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QRectF>("cell");
        QTest::addColumn<int>("lines");
        const QString company = QStringLiteral("ASOCIACION DE TRANSPORTADORES ESCOLARES DEL ORIENTE ANTIOQUE");
        QTest::newRow("company name, 60") << document::PageKind::IssueTime << "razon" << company << cellRect(15, 69, 140, 75) << 1;
        QTest::newRow("company name, reprint")
            << document::PageKind::Reprint << "razon" << company << cellRect(15, 69, 140, 75) << 1;
        QTest::newRow("contracting party, two lines")
            << document::PageKind::IssueTime << "contratante"
            << QStringLiteral("ASOCIACION DE PADRES DE FAMILIA DEL COLEGIO DEPARTAMENTAL SAN JOSE DE LA MONTAÑA")
            << cellRect(15, 81, 140, 87) << 2;
        QTest::newRow("association partner, two lines")
            << document::PageKind::Reprint << "convenio_con"
            << QStringLiteral("UNION TEMPORAL TRANSPORTES ESPECIALES DEL NORTE Y DEL SUR DE COLOMBIA")
            << cellRect(120, 129, 200, 135) << 2;
        QTest::newRow("make, two lines") << document::PageKind::IssueTime << "marca" << QStringLiteral("MERCEDES-BENZ SPRINTER 515 CDI")
                              << cellRect(88, 171, 138, 183) << 2;
        QTest::newRow("driver's name, two lines")
            << document::PageKind::IssueTime << "nombre_con1"
            << QStringLiteral("MARIA DE LOS ANGELES RODRIGUEZ DE LA TORRE Y VILLAMIZAR GUTIERREZ")
            << cellRect(35, 195, 105, 205) << 2;
        QTest::newRow("first contact line")
            << document::PageKind::IssueTime << "contacto1" << QStringLiteral("CARRERA 45 # 123-67 OFICINA 1203 BOGOTA")
            << cellRect(15, 219, 85, 226) << 1;
    }
    void longValuesStayInTheirCells()
    {
        QFETCH(document::PageKind, kind);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QRectF, cell);
        QFETCH(int, lines);
        // One driver, so the first driver's name cell exists.
        document::datos_extracto datos = test::samplePage(1);
        QString label;
        if (field == QStringLiteral("razon")) {
            datos.razon = value;
            label = QStringLiteral("RAZON SOCIAL : ");
        } else if (field == QStringLiteral("contratante")) {
            datos.contratante = value;
            label = QStringLiteral("CONTRATANTE : ");
        } else if (field == QStringLiteral("convenio_con")) {
            datos.convenio_con = value;
            label = QStringLiteral("CON : ");
        } else if (field == QStringLiteral("marca")) {
            // The make and the driver's name are drawn without a label, so label stays empty for
            // them.
            datos.marca = value;
        } else if (field == QStringLiteral("nombre_con1")) {
            datos.conductores[0].nombre = value;
        } else {
            // The last row changes the first footer contact line in the settings, which the footer
            // draws from issueContacts.address.
            m_settings.issueContacts.address = value;
        }
        // These values are long but must still be accepted before drawing.
        QVERIFY(document::pageFits(datos, kind, m_settings).ok);
        document::RecordingDevice device;
        const document::ExtractPageResult result = draw(device, datos, kind);
        // Restored right after drawing, before any check can return early, so later cases see the
        // sample settings.
        m_settings = test::sampleSettings();
        QVERIFY2(result.ok, qPrintable(result.error));

        // The texts whose first letter is in the cell make up the value and end inside it.
        QList<Op> inCell;
        for (const Op &op : device.ofKind(Kind::Text)) {
            // A text belongs to the cell when its starting point lies inside it. The MARCA caption
            // and the driver's "Nombres..." title also start there and are left out.
            if (op.x >= cell.left() && op.x < cell.right() && op.y >= cell.top() && op.y < cell.bottom()
                && !op.text.isEmpty() && op.text != QStringLiteral("MARCA")
                && !op.text.startsWith(QStringLiteral("Nombres")))
                inCell.append(op);
        }
        QVERIFY2(inCell.size() == lines, qPrintable(describe(inCell).join(QLatin1Char('\n'))));
        QStringList texts;
        for (const Op &op : inCell) {
            // Long values shrink below the usual 10 pt, but never under 6 pt.
            QVERIFY2(op.points >= 6 && op.points < 10, qPrintable(QString::number(op.points)));
            const double right = op.x + document::PageFonts::width(op.text, op.family, op.points);
            const double bottom = op.y + document::PageFonts::lineHeight(op.family, op.points);
            // Half a millimetre is kept clear of the cell's right line.
            QVERIFY2(right < cell.right() - 0.5, qPrintable(QStringLiteral("%1 ends at %2").arg(op.text).arg(right)));
            QVERIFY2(bottom < cell.bottom(), qPrintable(QStringLiteral("%1 reaches %2").arg(op.text).arg(bottom)));
            texts.append(op.text);
        }
        // Joined with single blanks, the pieces rebuild the label plus the value, so wrapping
        // breaks only at blanks and loses nothing else.
        QCOMPARE(texts.join(QLatin1Char(' ')), label + value);
        // The values after it are where they always are.
        checkText(device.firstText(QStringLiteral("NIT/CC : 800765432")), 140, 82);
        // These fixed positions show that a shrunk or wrapped value pushes none of the later
        // fields out of place.
        checkText(device.firstText(QStringLiteral("BUSETA")), 149, 176, QStringLiteral("Arial"), 10);
        checkText(device.firstText(QStringLiteral("1000")), 106, 199, QStringLiteral("Verdana"), 10);
        checkText(device.firstText(QStringLiteral("MARIA RUIZ")), 36, 210, QStringLiteral("Arial"), 10);
    }

    // field is the field that pageFits names, and message is the exact text the operator reads.
    // For a settings line, the message names the ini section and key to shorten.
    void tooLongIsRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("route") << "destino_ct" << "El RECORRIDO es demasiado largo para la hoja: acórtelo.";
        QTest::newRow("company name") << "razon"
                                      << "La RAZON SOCIAL de la empresa es demasiado larga para la hoja: acórtela.";
        QTest::newRow("third driver's licence")
            << "licencia_con3" << "La licencia del conductor 3 es demasiado larga para la hoja: acórtela.";
        QTest::newRow("footer line of the settings")
            << "contacto3"
            << "La línea 3 de contacto del pie de página ([contactos_expedicion] correo1 en zolb.ini) es demasiado "
               "larga para la hoja: acórtela.";
    }
    void tooLongIsRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, message);
        document::datos_extracto datos = test::samplePage(3);
        base::InstallationSettings settings = m_settings;
        // The route gets 400 repetitions of an 8-character word, 3200 characters; the company name
        // takes the first 200 of them; the third licence is 60 nines.
        const QString words = QStringLiteral("PALABRA ").repeated(400);
        if (field == QStringLiteral("destino_ct"))
            datos.destino_ct = words;
        else if (field == QStringLiteral("razon"))
            datos.razon = words.left(200);
        else if (field == QStringLiteral("licencia_con3"))
            datos.conductores[2].licencia = QStringLiteral("9").repeated(60);
        else
            settings.issueContacts.email1 = QStringLiteral("contabilidad.tesoreria.y.cartera@transportesespecialeslasabana.com.co");

        const document::PageFit fit = document::pageFits(datos, document::PageKind::IssueTime, settings);
        QVERIFY(!fit.ok);
        QCOMPARE(fit.field, field);
        QCOMPARE(fit.message, message);
        // Drawing it anyway puts nothing on the device and says why.
        document::RecordingDevice device;
        const document::ExtractPageResult result = document::drawExtractPage(device, datos, document::PageKind::IssueTime, m_dir.path(), settings);
        QVERIFY(!result.ok);
        // drawExtractPage reports the same field and message as pageFits.
        QCOMPARE(result.tooLong, field);
        QCOMPARE(result.error, message);
        QVERIFY(device.operations().isEmpty());
        // The sample page with the unchanged settings still fits, so each refusal comes only from
        // the one value changed above.
        QVERIFY(document::pageFits(test::samplePage(3), document::PageKind::IssueTime, m_settings).ok);
    }

    // convenio picks which box gets the X: 0, 1 and 2 put it at x = 41, 73 and 114, and 3 draws
    // none. The labels and the partner's name are drawn whatever the choice.
    void associationMark_data()
    {
        QTest::addColumn<int>("convenio");
        QTest::addColumn<double>("x");
        QTest::newRow("convenio") << 0 << 41.0;
        QTest::newRow("consorcio") << 1 << 73.0;
        QTest::newRow("union temporal") << 2 << 114.0;
        QTest::newRow("none") << 3 << -1.0;
    }
    void associationMark()
    {
        QFETCH(int, convenio);
        QFETCH(double, x);
        document::datos_extracto datos = test::samplePage();
        datos.convenio = convenio;
        datos.convenio_con = QStringLiteral("EMPRESA SOCIA");
        document::RecordingDevice device;
        QVERIFY(draw(device, datos).ok);
        // Exactly one "X" text may be drawn, and it must be on the association row at y = 130.
        const QList<Op> marks = device.texts(QStringLiteral("X"));
        if (x < 0) {
            QVERIFY(marks.isEmpty());
        } else {
            QCOMPARE(marks.size(), 1);
            checkText(marks.first(), x, 130, QStringLiteral("Arial"), 10);
        }
        checkText(device.firstText(QStringLiteral("CONVENIO")), 20, 130);
        checkText(device.firstText(QStringLiteral("UNION TEMPORAL")), 80, 130);
        checkText(device.firstText(QStringLiteral("CON : EMPRESA SOCIA")), 120, 130);
    }

    void dateSplit()
    {
        document::RecordingDevice device;
        QVERIFY(draw(device, test::samplePage()).ok);
        // 5 March 2024 and 31 December 2024, one line (4 mm at 10 pt) below the cell titles.
        checkText(device.firstText(QStringLiteral(" 5 ")), 90, 146, QStringLiteral("Arial"), 10);
        // Each date part is a separate text padded with a blank on each side: day at x = 90, month
        // at 135, year at 175. The expiry date sits 12 mm lower.
        checkText(device.firstText(QStringLiteral(" 3 ")), 135, 146);
        checkText(device.firstText(QStringLiteral(" 2024 ")), 175, 146);
        checkText(device.firstText(QStringLiteral(" 31 ")), 90, 158);
        checkText(device.firstText(QStringLiteral(" 12 ")), 135, 158);
        // Both dates fall in 2024, so the second " 2024 " text is the expiry year, found by index.
        QCOMPARE(device.texts(QStringLiteral(" 2024 ")).at(1).y, 158.0);
        checkText(device.firstText(QStringLiteral("AÑO")), 175, 142);
        checkText(device.firstText(QStringLiteral("FECHA VENCIMIENTO: ")), 20, 154);
        // A box with equal left and right is a vertical rule; one splits the issue cell and one
        // splits the expiry cell.
        QVERIFY(device.hasBox(70, 141, 70, 153));
        QVERIFY(device.hasBox(160, 153, 160, 165));
    }

    // The footer top is 196 + 11 per driver + 12, which gives 208 with no drivers, 219 with one
    // and 241 with three.
    void lowerHalf_data()
    {
        QTest::addColumn<int>("drivers");
        QTest::addColumn<double>("footer");
        QTest::newRow("no drivers") << 0 << 208.0;
        QTest::newRow("one driver") << 1 << 219.0;
        QTest::newRow("three drivers") << 3 << 241.0;
    }
    void lowerHalf()
    {
        QFETCH(int, drivers);
        QFETCH(double, footer);
        document::RecordingDevice device;
        const document::ExtractPageResult result = draw(device, test::samplePage(drivers));
        QVERIFY(result.ok);
        // r is the responsible party's row, right after the last driver row. g, 22 mm into the
        // footer, is the notice line's top, and the draw hands it back as auxiliar.
        const double r = 196 + 11 * drivers;
        const double g = footer + 22;
        QCOMPARE(r + 12, footer);
        QCOMPARE(result.auxiliar, g);

        const QList<Op> labels = device.texts(QStringLiteral("DATOS DEL"));
        QCOMPARE(labels.size(), drivers);
        // "Nombres y Apellidos" titles each driver row and the responsible row, so there is one
        // more title than drivers.
        QCOMPARE(device.texts(QStringLiteral("Nombres y Apellidos")).size(), drivers + 1);
        for (int k = 0; k < drivers; ++k) {
            // Row k starts at 196 + 11k. Its frame runs from 1 mm above to 9 mm below that, the
            // labels sit at the top and the values 3 mm lower.
            const double a = 196 + 11 * k;
            QVERIFY(device.hasBox(15, a - 1, 35, a + 9));
            QVERIFY(device.hasBox(175, a - 1, 200, a + 9));
            checkText(labels.at(k), 16, a, QStringLiteral("Arial"), 7);
            checkText(device.texts(QStringLiteral("CONDUCTOR")).at(k), 16, a + 2.8);
            checkText(device.texts(QStringLiteral("No. Licencia Conduccion")).at(k), 141, a);
            // The test expects samplePage(n) to hold the first n drivers of the three-driver
            // sample.
            const store::DriverGroup c = test::samplePage(3).conductores.at(k);
            checkText(device.firstText(c.nombre), 36, a + 3, QStringLiteral("Verdana"), 10);
            checkText(device.firstText(c.cedula), 106, a + 3);
            checkText(device.firstText(c.vigencia), 176, a + 3);
        }
        // No driver frame is drawn one row past the responsible row.
        QVERIFY(!device.hasBox(15, r + 10, 35, r + 20));

        // Responsible party: name and identity in 10 pt, address and telephone in 7 pt, one line.
        QVERIFY(device.hasBox(15, r - 1, 35, r + 9));
        QVERIFY(device.hasBox(140, r - 1, 175, r + 9));
        checkText(device.firstText(QStringLiteral("RESPONSABLE")), 16, r, QStringLiteral("Arial"), 7);
        checkText(device.firstText(QStringLiteral("Telefono")), 176, r);
        checkText(device.firstText(QStringLiteral("MARIA RUIZ")), 36, r + 3, QStringLiteral("Arial"), 10);
        checkText(device.firstText(QStringLiteral("52000111")), 106, r + 3, QStringLiteral("Arial"), 10);
        checkText(device.firstText(QStringLiteral("CALLE 10 # 5-20")), 141, r + 3, QStringLiteral("Arial"), 7);
        checkText(device.firstText(QStringLiteral("3001234567")), 176, r + 3, QStringLiteral("Arial"), 7);

        // The footer frame is 30 mm tall, and a zero-height box draws the notice line at g.
        QVERIFY(device.hasBox(15, footer, 200, footer + 30));
        QVERIFY(device.hasBox(15, g, 200, g));
        checkText(device.firstText(QStringLiteral("Señor Ente de Control"), true), 17, g + 1, QStringLiteral("Verdana"), 6);
        checkText(device.firstText(QStringLiteral("https://"), true), 17, g + 4, QStringLiteral("Verdana"), 6);
        // The header and the footer QR are both QR.jpg; the second in drawing order is the
        // footer's, 1 mm under the footer top.
        const QList<Op> footerQr = device.images(QStringLiteral("QR.jpg"));
        QCOMPARE(footerQr.size(), 2);
        QCOMPARE(footerQr.at(1).y, footer + 1);
    }

    // logo is the expected rectangle of logo.jpg, built from the operation's x, y, x2 and y2.
    // Issue-time pages draw logos whatever datos.logos says.
    void logos_data()
    {
        QTest::addColumn<document::PageKind>("kind");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<QRectF>("logo");
        QTest::newRow("issue-time, always") << document::PageKind::IssueTime << false << true << QRectF(155, 20, 45, 30);
        QTest::newRow("reprint, chosen") << document::PageKind::Reprint << true << true << QRectF(155, 25, 40, 20);
        QTest::newRow("reprint, not chosen") << document::PageKind::Reprint << false << false << QRectF();
    }
    void logos()
    {
        QFETCH(document::PageKind, kind);
        QFETCH(bool, chosen);
        QFETCH(bool, drawn);
        QFETCH(QRectF, logo);
        // No drivers, so the page is as short as it gets and only the header and footer matter.
        document::datos_extracto datos = test::samplePage(0);
        datos.logos = chosen;
        document::RecordingDevice device;
        QVERIFY(draw(device, datos, kind).ok);
        const QList<Op> ops = device.operations();
        // Header in drawing order: the QR image first, the logos over it, the frame over both.
        QCOMPARE(ops.at(0).kind, Kind::Image);
        QVERIFY(ops.at(0).text.endsWith(QStringLiteral("QR.jpg")));
        QCOMPARE(QRectF(ops.at(0).x, ops.at(0).y, ops.at(0).x2, ops.at(0).y2), QRectF(120, 19, 32, 32));
        // When logos are drawn they are three images, logovigilado.jpg, logomin.jpg and logo.jpg,
        // one each; logoCount / 3 is then 1, and otherwise 0.
        const int logoCount = drawn ? 3 : 0;
        for (int i = 1; i <= logoCount; ++i)
            QCOMPARE(ops.at(i).kind, Kind::Image);
        QCOMPARE(ops.at(logoCount + 1).kind, Kind::Box);
        QVERIFY(device.hasBox(15, 20, 200, 50));
        QCOMPARE(device.images(QStringLiteral("logovigilado.jpg")).size(), logoCount / 3);
        QCOMPARE(device.images(QStringLiteral("logomin.jpg")).size(), logoCount / 3);
        const QList<Op> logoOps = device.images(QStringLiteral("/logo.jpg"));
        QCOMPARE(logoOps.size(), logoCount / 3);
        if (drawn)
            QCOMPARE(QRectF(logoOps.first().x, logoOps.first().y, logoOps.first().x2, logoOps.first().y2), logo);
        // The header and footer QR images are drawn whether logos are or not.
        QCOMPARE(device.images(QStringLiteral("QR.jpg")).size(), 2);
    }

    void footers()
    {
        document::RecordingDevice issue;
        QVERIFY(draw(issue, test::samplePage(0), document::PageKind::IssueTime).ok);
        document::RecordingDevice reprint;
        QVERIFY(draw(reprint, test::samplePage(0), document::PageKind::Reprint).ok);
        // The footer top and notice line for a page without drivers, as lowerHalf derives them.
        const double f = 208, g = 230;

        // Issue-time footers draw the issue contact lines in 10 pt Verdana at 4 mm steps, a
        // divider at x = 110, the QR at x = 85 and the electronic-signature caption.
        checkText(issue.firstText(QStringLiteral("CALLE 1 # 2-3")), 20, f + 3, QStringLiteral("Verdana"), 10);
        checkText(issue.firstText(QStringLiteral("Tel. 6011111 Cel 3001111111")), 20, f + 7);
        checkText(issue.firstText(QStringLiteral("uno@example.co")), 20, f + 11);
        checkText(issue.firstText(QStringLiteral("dos@example.co")), 20, f + 15);
        checkText(issue.firstText(QStringLiteral("Firma Electrónica")), 140, f + 18, QStringLiteral("Verdana"), 6);
        QVERIFY(issue.hasBox(110, f, 110, f + 22));
        const Op issueQr = issue.images(QStringLiteral("QR.jpg")).at(1);
        QCOMPARE(QRectF(issueQr.x, issueQr.y, issueQr.x2, issueQr.y2), QRectF(85, f + 1, 20, 20));
        const Op issueSign = issue.images(QStringLiteral("firma.jpg")).at(0);
        QCOMPARE(QRectF(issueSign.x, issueSign.y, issueSign.x2, issueSign.y2), QRectF(125, f + 2, 40, 15));
        QCOMPARE(issue.firstText(QStringLiteral("https://"), true)->text,
                 QStringLiteral("https://zolb.example.co, donde se podrá verificar los datos autenticos, reales y "
                                "veraz. Si no cuenta con lector puede comunicarse por Whatsapp 3001111111"));
        // The reprint contact address must not appear on an issue-time page.
        QVERIFY(issue.texts(QStringLiteral("CARRERA 9 # 8-7")).isEmpty());

        // Reprints draw other contact lines, split the footer into two 28 mm boxes plus a separate
        // notice box, move the QR to x = 90 and drop the signature caption.
        checkText(reprint.firstText(QStringLiteral("CARRERA 9 # 8-7")), 20, f + 3, QStringLiteral("Verdana"), 10);
        checkText(reprint.firstText(QStringLiteral("Tel. 6012222 6013333")), 20, f + 7);
        QVERIFY(reprint.texts(QStringLiteral("Firma Electrónica")).isEmpty());
        QVERIFY(reprint.hasBox(15, f, 110, f + 28));
        QVERIFY(reprint.hasBox(110, f, 200, f + 28));
        QVERIFY(reprint.hasBox(110, f, 200, f + 22));
        QVERIFY(reprint.hasBox(15, g, 200, g + 8));
        // Reprints have no single 30 mm footer frame like the issue-time page's.
        QVERIFY(!reprint.hasBox(15, f, 200, f + 30));
        const Op reprintQr = reprint.images(QStringLiteral("QR.jpg")).at(1);
        QCOMPARE(QRectF(reprintQr.x, reprintQr.y, reprintQr.x2, reprintQr.y2), QRectF(90, f + 1, 20, 20));
        const Op reprintSign = reprint.images(QStringLiteral("firma.jpg")).at(0);
        QCOMPARE(QRectF(reprintSign.x, reprintSign.y, reprintSign.x2, reprintSign.y2), QRectF(125, f + 2, 50, 15));
        QVERIFY(reprint.firstText(QStringLiteral("https://zolb.example.co, donde"), true)->text.endsWith(
            QStringLiteral("Whatsapp 3002222222")));
        checkText(reprint.firstText(QStringLiteral("Señor Ente de Control"), true), 17, g + 1);
    }

    void missingImageStopsThePage()
    {
        QTemporaryDir dir;
        QVERIFY(test::writePagePictures(dir.path()));
        // Both pictures are removed, so the case shows which one is looked for depending on
        // datos.logos.
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("firma.jpg"))));
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("logo.jpg"))));

        // Without logos the missing logo is never looked at; the signature stops the page.
        document::datos_extracto datos = test::samplePage(2);
        datos.logos = false;
        document::RecordingDevice device;
        const document::ExtractPageResult result = document::drawExtractPage(device, datos, document::PageKind::Reprint, dir.path(), m_settings);
        // The error names the missing signature picture, and the notice text, drawn after it,
        // never appears.
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(QStringLiteral("firma.jpg")), qPrintable(result.error));
        QVERIFY(device.texts(QStringLiteral("Señor Ente de Control"), true).isEmpty());
        // The device's last operation is an abandon, and it counts no finished document.
        QCOMPARE(device.operations().last().kind, Kind::Abandon);
        QCOMPARE(device.documents(), 0);

        datos.logos = true;
        document::RecordingDevice withLogos;
        const document::ExtractPageResult stopped = document::drawExtractPage(withLogos, datos, document::PageKind::Reprint, dir.path(), m_settings);
        // With logos chosen, the missing logo stops the page before any text is drawn, which
        // matches logos coming early in the header's drawing order.
        QVERIFY(stopped.error.contains(QStringLiteral("logo.jpg")));
        QVERIFY(withLogos.ofKind(Kind::Text).isEmpty());
    }
};

QTEST_MAIN(TstExtractPage)
#include "tst_extractpage.moc"
