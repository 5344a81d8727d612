#include "screens/query/impresion.h"

#include "base/installationsettings.h"
#include "document/documentsettings.h"
#include "document/extractpage.h"
#include "document/pdfprinter.h"
#include "issue/extractparts.h"
#include "issue/issueform.h"
#include "issue/numbering.h"
#include "issue/pagevalues.h"
#include "store/actlog.h"
#include "store/datasource.h"
#include "ui/drawingruns.h"
#include "ui/prompter.h"
#include "ui/qrstep.h"
#include "ui/screenhost.h"
#include "ui/screenlook.h"
#include "ui/session.h"
#include "ui/twips.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zolb::screens {

namespace {

QLineEdit *readOnlyBox(const QString &name, int maxLength, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    if (maxLength > 0)
        box->setMaxLength(maxLength);
    return box;
}

struct DriverColumn {
    const char *title;
    int widthTwips;
};
const DriverColumn kDriverColumns[] = { { "CEDULA", 1000 }, { "NOMBRE", 4500 }, { "LICENCIA", 2000 }, { "VIGENCIA", 2500 } };

} // namespace

Impresion::Impresion(ui::Session &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("impresion"));
    setWindowTitle(QStringLiteral("CONSULTA ZOLB"));
    createControls();
    m_empresa = new store::DataSource(m_session.database, this);
    m_empresa->setObjectName(QStringLiteral("Data1"));
    m_empresa->setRecordSource(store::RecordSource::wholeTable(QStringLiteral("empresa")));
    m_empresa->refresh();
    encabezado();
}

void Impresion::createControls()
{
    ui::setScreenBackground(this, m_session);
    auto *layout = new QVBoxLayout(this);
    m_label2 = new QLabel(this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setAlignment(Qt::AlignCenter);
    m_label2->setStyleSheet(QStringLiteral("color: blue; font-size: 15.75pt;"));
    layout->addWidget(m_label2);

    layout->addWidget(ui::sectionBand(QStringLiteral("DATOS DEL CONTRATO"), this));
    auto *contract = new QGridLayout;
    m_text1[1] = readOnlyBox(QStringLiteral("Text1(1)"), 0, this); // the stored object with its kind of service
    m_route = new QPlainTextEdit(this);
    m_route->setObjectName(QStringLiteral("Text1(2)"));
    m_route->setReadOnly(true);
    m_route->setMaximumHeight(70);
    m_text1[3] = readOnlyBox(QStringLiteral("Text1(3)"), 150, this);
    m_dtfecha1 = new QDateEdit(this);
    m_dtfecha1->setObjectName(QStringLiteral("dtfecha1"));
    m_dtfecha2 = new QDateEdit(this);
    m_dtfecha2->setObjectName(QStringLiteral("dtfecha2"));
    for (QDateEdit *picker : { m_dtfecha1, m_dtfecha2 }) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    contract->addWidget(new QLabel(QStringLiteral("OBJETO CONTRATO"), this), 0, 0);
    contract->addWidget(m_text1[1], 0, 1, 1, 3);
    contract->addWidget(new QLabel(QStringLiteral("ORIGEN - DESTINO DESCRIPCION RECORRIDO"), this), 1, 0);
    contract->addWidget(m_route, 1, 1, 1, 3);
    contract->addWidget(new QLabel(QStringLiteral("FECHA INICIAL DEL CONTRATO"), this), 2, 0);
    contract->addWidget(m_dtfecha1, 2, 1);
    contract->addWidget(new QLabel(QStringLiteral("FECHA FINAL DEL CONTRATO"), this), 2, 2);
    contract->addWidget(m_dtfecha2, 2, 3);
    auto *options = new QHBoxLayout;
    auto *group = new QButtonGroup(this);
    const char *const captions[] = { "Convenio", "Consorcio", "U. Temporal", "Ninguno" };
    for (int i = 0; i < 4; ++i) {
        m_option1[i] = new QRadioButton(QLatin1String(captions[i]), this);
        m_option1[i]->setObjectName(QStringLiteral("Option1(%1)").arg(i));
        group->addButton(m_option1[i], i);
        options->addWidget(m_option1[i]);
    }
    m_option1[3]->setChecked(true);
    options->addWidget(new QLabel(QStringLiteral("CON:"), this));
    options->addWidget(m_text1[3], 1);
    contract->addLayout(options, 3, 0, 1, 4);
    layout->addLayout(contract);

    layout->addWidget(ui::sectionBand(QStringLiteral("DATOS DEL CONTRATANTE"), this));
    auto *party = new QGridLayout;
    const int partyLimits[] = { 15, 50, 15, 0, 0, 0, 0 };
    for (int i = 0; i < 7; ++i)
        m_text2[i] = readOnlyBox(QStringLiteral("Text2(%1)").arg(i), partyLimits[i], this);
    party->addWidget(new QLabel(QStringLiteral("NIT / CC"), this), 0, 0);
    party->addWidget(m_text2[0], 0, 1);
    party->addWidget(new QLabel(QStringLiteral("RAZON SOCIAL"), this), 0, 2);
    party->addWidget(m_text2[1], 0, 3);
    party->addWidget(m_text2[2], 0, 4);
    for (int i = 3; i < 7; ++i)
        m_text2[i]->hide(); // the responsible person travels with the extract but is not shown
    layout->addLayout(party);

    layout->addWidget(ui::sectionBand(QStringLiteral("CARACTERISTICAS DEL VEHICULO"), this));
    auto *vehicle = new QGridLayout;
    const char *const vehicleCaptions[] = { "PLACA:", "MODELO", "MARCA", "NUM. INTERNO", "NUM. TARJETA DE OPERACION", "CLASE" };
    const int vehicleLimits[] = { 8, 5, 15, 5, 20, 15 };
    for (int i = 0; i < 6; ++i) {
        m_text3[i] = readOnlyBox(QStringLiteral("Text3(%1)").arg(i), vehicleLimits[i], this);
        vehicle->addWidget(new QLabel(QLatin1String(vehicleCaptions[i]), this), i / 3, (i % 3) * 2);
        vehicle->addWidget(m_text3[i], i / 3, (i % 3) * 2 + 1);
    }
    layout->addLayout(vehicle);

    layout->addWidget(ui::sectionBand(QStringLiteral("DATOS DEL CONDUCTOR"), this));
    m_grid = new QTableWidget(0, 4, this);
    m_grid->setObjectName(QStringLiteral("grid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->setMaximumHeight(130);
    layout->addWidget(m_grid);

    layout->addWidget(ui::sectionBand(QStringLiteral("HISTORIAL DEL EXTRACTO"), this));
    m_history = new QListWidget(this);
    m_history->setObjectName(QStringLiteral("historial"));
    m_history->setMaximumHeight(110);
    layout->addWidget(m_history);

    auto *buttons = new QHBoxLayout;
    auto *imprimir = new QPushButton(QStringLiteral("IMPRESION"), this);
    imprimir->setObjectName(QStringLiteral("imprimir"));
    auto *modificacion = new QPushButton(QStringLiteral("Modificacion"), this);
    modificacion->setObjectName(QStringLiteral("Command3"));
    auto *nuevo = new QPushButton(QStringLiteral("GENERAR NUEVO ZOLB"), this);
    nuevo->setObjectName(QStringLiteral("Command2"));
    auto *salir = new QPushButton(QStringLiteral("SALIR"), this);
    salir->setObjectName(QStringLiteral("Command4"));
    for (QPushButton *button : { imprimir, modificacion, nuevo })
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(salir);
    layout->addLayout(buttons);
    layout->addStretch();

    connect(imprimir, &QPushButton::clicked, this, &Impresion::reprint);
    connect(modificacion, &QPushButton::clicked, this, [this] { handOff(true); });
    connect(nuevo, &QPushButton::clicked, this, [this] { handOff(false); });
    connect(salir, &QPushButton::clicked, this, [this] { m_session.screens->closeScreen(ui::ScreenId::Impresion); });
}

void Impresion::encabezado()
{
    QStringList titles;
    QList<int> widths;
    for (int c = 0; c < 4; ++c) {
        titles << QLatin1String(kDriverColumns[c].title);
        widths << ui::twipsToPixels(kDriverColumns[c].widthTwips, this);
    }
    m_grid->setHorizontalHeaderLabels(titles);
    ui::fitColumns(m_grid, widths);
}

void Impresion::load(const store::ExtractRecord &record)
{
    m_label2->setText(record.nzolb);
    m_text2[2]->setText(issue::contractNumberOf(record.nzolb));
    m_text1[1]->setText(record.objeto_ct);
    m_route->setPlainText(issue::routeForDisplay(record.destino_ct));
    m_dtfecha1->setDate(record.fecha_inicial);
    m_dtfecha2->setDate(record.fecha_final);
    m_option1[record.convenio >= 0 && record.convenio <= 2 ? record.convenio : 3]->setChecked(true);
    m_text1[3]->setText(record.convenio_con);
    m_text2[0]->setText(record.nit_ct);
    m_text2[1]->setText(record.contratante);
    const QString vehicle[] = { record.placa, record.modelo, record.marca, record.num_int, record.num_top, record.clase };
    for (int i = 0; i < 6; ++i)
        m_text3[i]->setText(vehicle[i]);
    m_grid->setRowCount(0);
    for (const store::DriverGroup &driver : record.conductores) {
        if (driver.isEmpty())
            continue;
        const int row = m_grid->rowCount();
        m_grid->insertRow(row);
        const QString cells[] = { driver.cedula, driver.nombre, driver.licencia, driver.vigencia };
        for (int c = 0; c < 4; ++c)
            m_grid->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    m_text2[3]->setText(record.nom_resp);
    m_text2[4]->setText(record.ced_resp);
    m_text2[6]->setText(record.tel_resp);
    m_text2[5]->setText(record.dir_resp);
    encabezado();
    showHistory();
    m_loaded = record;
    m_loadedChoices = choices();
}

Impresion::Choices Impresion::choices() const
{
    Choices now { m_dtfecha1->date(), m_dtfecha2->date() };
    for (int i = 0; i < 4; ++i) {
        if (m_option1[i]->isChecked())
            now.convenio = i;
    }
    return now;
}

store::ExtractRecord Impresion::shown() const
{
    store::ExtractRecord r = m_loaded;
    const Choices now = choices();
    if (now.start != m_loadedChoices.start)
        r.fecha_inicial = now.start;
    if (now.end != m_loadedChoices.end)
        r.fecha_final = now.end;
    if (now.convenio != m_loadedChoices.convenio)
        r.convenio = now.convenio;
    return r;
}

void Impresion::reprint()
{
    const QString number = m_label2->text();
    const document::DocumentSettings settings = document::loadDocumentSettings(m_session.ruta, document::QrHost::Reprint);
    if (!settings) {
        m_session.prompter->message(this, settings.problem + QStringLiteral(" No se imprimió nada."), ui::MessageIcon::Critical);
        return;
    }
    const issue::Company company { m_empresa->text(QStringLiteral("razon")), m_empresa->text(QStringLiteral("nit")) };
    document::DatosExtracto page = issue::pageValues(shown(), company, m_text2[2]->text()); // the viewed extract's number
    // A value too long for the reprint page is named before any printer is asked for.
    if (const document::PageFit fit = document::pageFits(page, document::PageKind::Reprint, *settings.settings); !fit.ok) {
        m_session.prompter->message(this, fit.message + QStringLiteral(" No se imprimió nada."), ui::MessageIcon::Critical);
        return;
    }
    const document::QrResult qr = ui::makeQrCode(m_session, this, *settings.settings, number, document::QrHost::Reprint);
    if (!qr)
        return;
    QString ignored; // the program folder's copies of the last code are a convenience
    document::QrRun::publish(m_session.ruta, qr, &ignored);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(number);

    ui::DrawingRuns runs(m_session, this);
    const bool logos = runs.askLogos();
    page.qrCode = qr.image;
    page.logos = logos;
    QString brokenRoute;
    const bool printed = runs.imprima(page, &brokenRoute);
    if (!brokenRoute.isEmpty())
        m_route->setPlainText(issue::routeForDisplay(brokenRoute));
    if (printed && runs.lastCopies() > 0)
        recordReprint(runs);
}

void Impresion::recordReprint(ui::DrawingRuns &runs)
{
    const QString number = m_label2->text();
    const QString file = runs.currentIsBuiltInPdf()
        ? document::PdfPrinter::filePath(m_session.ruta, ui::DrawingRuns::reprintPdfName(number))
        : QString();
    QSqlDatabase db = m_session.database.connection();
    QSqlError error;
    if (!store::recordAct(db, store::ActKind::Reprint, number,
                          store::reprintDetail(runs.currentPrinterName(), runs.lastCopies()),
                          file.isEmpty() ? QString() : store::fileSha256(file), &error)) {
        m_session.prompter->message(
            this,
            QStringLiteral("La reimpresión se hizo, pero no quedó anotada en el registro de actos:\n%1\n"
                           "Avise al administrador del programa.")
                .arg(error.text()),
            ui::MessageIcon::Critical);
    }
    showHistory();
}

void Impresion::showHistory()
{
    m_history->clear();
    const std::optional<QList<store::ActEntry>> acts = store::actsOf(m_session.database.connection(), m_label2->text());
    if (!acts) {
        m_history->addItem(QStringLiteral("No se pudo leer el historial de este extracto."));
        return;
    }
    for (const store::ActEntry &act : *acts) {
        const std::optional<store::ActKind> kind = store::actKindFromName(act.acto);
        const QDateTime when = QDateTime::fromString(act.momento, Qt::ISODateWithMs);
        QString line = QStringLiteral("%1  %2  %3")
                           .arg(when.isValid() ? when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : act.momento,
                                kind ? store::actKindCaption(*kind) : act.acto, store::describeAuthor(act));
        if (const QString detail = store::describeDetail(act); !detail.isEmpty())
            line += QStringLiteral("  (") + detail + QLatin1Char(')');
        m_history->addItem(line);
    }
}

void Impresion::handOff(bool modification)
{
    const QString question = modification ? QStringLiteral("Desea Modificar este ZOLB, S/N")
                                           : QStringLiteral("Desea generar un nuevo ZOLB, basado en esta Consulta S/N");
    if (!m_session.prompter->question(this, question))
        return;
    m_session.screens->editExtract(ui::ScreenId::Impresion, shown(),
                                   modification ? ui::ExtractHanding::Modification
                                                : ui::ExtractHanding::ModelOfNewExtract);
}

} // namespace zolb::screens
