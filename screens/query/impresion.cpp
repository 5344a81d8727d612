/*
 * Shows one stored extract read-only, with its history of acts, and lets the operator reprint it
 * or hand it to the issue screen. load fills every box from the record and keeps this computer's
 * copy of the document. It then remembers the record and the dates and association option as
 * shown. The dates and the association option are the only controls that are not read-only.
 * shown() lays any change to them over the loaded record, and both reprint and handOff work from
 * it. A reprint checks settings, company and page fit, makes a QR code and prints. It then records
 * the act and refreshes the history.
 */
#include "screens/query/impresion.h"

#include "base/installationsettings.h"
#include "document/documentarchive.h"
#include "document/documentsettings.h"
#include "document/extractpage.h"
#include "document/pdfprinter.h"
#include "issue/extractparts.h"
#include "issue/issueform.h"
#include "issue/numbering.h"
#include "issue/pagevalues.h"
#include "store/actlog.h"
#include "store/datasource.h"
#include "store/reconnect.h"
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

// A limit of 0 leaves the box's default maximum length.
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
// The four driver columns, in the order load writes each row's cells; widths are in twips.
const DriverColumn kDriverColumns[] = { { "CEDULA", 1000 }, { "NOMBRE", 4500 }, { "LICENCIA", 2000 }, { "VIGENCIA", 2500 } };

} // namespace

Impresion::Impresion(ui::Session &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("impresion"));
    setWindowTitle(QStringLiteral("CONSULTA ZOLB"));
    createControls();
    // The company source is made after the controls and read once here; reprint reads it again
    // only if this first read failed.
    m_empresa = new store::DataSource(m_session.database, this);
    m_empresa->setObjectName(QStringLiteral("Data1"));
    m_empresa->setRecordSource(store::RecordSource::wholeTable(QStringLiteral("empresa")));
    m_empresa->refresh();
    writeGridHeader();
}

void Impresion::createControls()
{
    ui::setScreenBackground(this, m_session);
    auto *layout = new QVBoxLayout(this);
    m_extractNumber = new QLabel(this);
    m_extractNumber->setObjectName(QStringLiteral("Label2"));
    m_extractNumber->setAlignment(Qt::AlignCenter);
    m_extractNumber->setStyleSheet(QStringLiteral("color: blue; font-size: 15.75pt;"));
    layout->addWidget(m_extractNumber);

    layout->addWidget(ui::sectionBand(QStringLiteral("DATOS DEL CONTRATO"), this));
    auto *contract = new QGridLayout;
    m_objectText = readOnlyBox(QStringLiteral("Text1(1)"), 0, this); // the stored object with its kind of service
    m_route = new QPlainTextEdit(this);
    m_route->setObjectName(QStringLiteral("Text1(2)"));
    m_route->setReadOnly(true);
    m_route->setMaximumHeight(70);
    m_associateName = readOnlyBox(QStringLiteral("Text1(3)"), 150, this);
    m_startDate = new QDateEdit(this);
    m_startDate->setObjectName(QStringLiteral("dtfecha1"));
    m_endDate = new QDateEdit(this);
    m_endDate->setObjectName(QStringLiteral("dtfecha2"));
    for (QDateEdit *picker : { m_startDate, m_endDate }) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    contract->addWidget(new QLabel(QStringLiteral("OBJETO CONTRATO"), this), 0, 0);
    contract->addWidget(m_objectText, 0, 1, 1, 3);
    contract->addWidget(new QLabel(QStringLiteral("ORIGEN - DESTINO DESCRIPCION RECORRIDO"), this), 1, 0);
    contract->addWidget(m_route, 1, 1, 1, 3);
    contract->addWidget(new QLabel(QStringLiteral("FECHA INICIAL DEL CONTRATO"), this), 2, 0);
    contract->addWidget(m_startDate, 2, 1);
    contract->addWidget(new QLabel(QStringLiteral("FECHA FINAL DEL CONTRATO"), this), 2, 2);
    contract->addWidget(m_endDate, 2, 3);
    auto *options = new QHBoxLayout;
    auto *group = new QButtonGroup(this);
    // Button ids 0 to 3 follow the captions, so the checked id is the stored convenio value.
    const char *const captions[] = { "Convenio", "Consorcio", "U. Temporal", "Ninguno" };
    for (int i = 0; i < 4; ++i) {
        m_associationOptions[i] = new QRadioButton(QLatin1String(captions[i]), this);
        m_associationOptions[i]->setObjectName(QStringLiteral("Option1(%1)").arg(i));
        group->addButton(m_associationOptions[i], i);
        options->addWidget(m_associationOptions[i]);
    }
    // Ninguno, id 3, is checked at first and is what load checks for any stored value outside 0 to
    // 2.
    m_associationOptions[3]->setChecked(true);
    options->addWidget(new QLabel(QStringLiteral("CON:"), this));
    options->addWidget(m_associateName, 1);
    contract->addLayout(options, 3, 0, 1, 4);
    layout->addLayout(contract);

    layout->addWidget(ui::sectionBand(QStringLiteral("DATOS DEL CONTRATANTE"), this));
    auto *party = new QGridLayout;
    // Limits by party box index; 0 sets no limit.
    const int partyLimits[] = { 15, 50, 15, 0, 0, 0, 0 };
    for (int i = 0; i < PartyBoxCount; ++i)
        m_party[i] = readOnlyBox(QStringLiteral("Text2(%1)").arg(i), partyLimits[i], this);
    party->addWidget(new QLabel(QStringLiteral("NIT / CC"), this), 0, 0);
    party->addWidget(m_party[PartyNit], 0, 1);
    party->addWidget(new QLabel(QStringLiteral("RAZON SOCIAL"), this), 0, 2);
    party->addWidget(m_party[PartyName], 0, 3);
    // The contract box has no label of its own.
    party->addWidget(m_party[PartyContract], 0, 4);
    for (int i = ResponsibleName; i < PartyBoxCount; ++i)
        m_party[i]->hide(); // the responsible person travels with the extract but is not shown
    layout->addLayout(party);

    layout->addWidget(ui::sectionBand(QStringLiteral("CARACTERISTICAS DEL VEHICULO"), this));
    auto *vehicle = new QGridLayout;
    const char *const vehicleCaptions[] = { "PLACA:", "MODELO", "MARCA", "NUM. INTERNO", "NUM. TARJETA DE OPERACION", "CLASE" };
    const int vehicleLimits[] = { 8, 5, 15, 5, 20, 15 };
    // Six boxes in two rows of three: for example, i = 4 lands in row 1, with its label in column
    // 2 and its box in column 3.
    for (int i = 0; i < 6; ++i) {
        m_vehicle[i] = readOnlyBox(QStringLiteral("Text3(%1)").arg(i), vehicleLimits[i], this);
        vehicle->addWidget(new QLabel(QLatin1String(vehicleCaptions[i]), this), i / 3, (i % 3) * 2);
        vehicle->addWidget(m_vehicle[i], i / 3, (i % 3) * 2 + 1);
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
    auto *reprintButton = new QPushButton(QStringLiteral("IMPRESION"), this);
    reprintButton->setObjectName(QStringLiteral("imprimir"));
    auto *modifyButton = new QPushButton(QStringLiteral("Modificacion"), this);
    modifyButton->setObjectName(QStringLiteral("Command3"));
    auto *newButton = new QPushButton(QStringLiteral("GENERAR NUEVO ZOLB"), this);
    newButton->setObjectName(QStringLiteral("Command2"));
    auto *quitButton = new QPushButton(QStringLiteral("SALIR"), this);
    quitButton->setObjectName(QStringLiteral("Command4"));
    for (QPushButton *button : { reprintButton, modifyButton, newButton })
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(quitButton);
    layout->addLayout(buttons);
    layout->addStretch();

    connect(reprintButton, &QPushButton::clicked, this, &Impresion::reprint);
    // true hands the extract over for modification, false as the model of a new extract.
    connect(modifyButton, &QPushButton::clicked, this, [this] { handOff(true); });
    connect(newButton, &QPushButton::clicked, this, [this] { handOff(false); });
    connect(quitButton, &QPushButton::clicked, this, [this] { m_session.screens->closeScreen(ui::ScreenId::Impresion); });
}

void Impresion::writeGridHeader()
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
    m_extractNumber->setText(record.nzolb);
    // The contract number is derived from the extract number, not read from a field of the record.
    m_party[PartyContract]->setText(issue::contractNumberOf(record.nzolb));
    m_objectText->setText(record.objeto_ct);
    m_route->setPlainText(issue::routeForDisplay(record.destino_ct));
    m_startDate->setDate(record.fecha_inicial);
    m_endDate->setDate(record.fecha_final);
    // A stored convenio of 0, 1 or 2 checks its own option; any other value, negative or above 2,
    // checks Ninguno.
    m_associationOptions[record.convenio >= 0 && record.convenio <= 2 ? record.convenio : 3]->setChecked(true);
    m_associateName->setText(record.convenio_con);
    m_party[PartyNit]->setText(record.nit_ct);
    m_party[PartyName]->setText(record.contratante);
    const QString vehicle[] = { record.placa, record.modelo, record.marca, record.num_int, record.num_top, record.clase };
    for (int i = 0; i < 6; ++i)
        m_vehicle[i]->setText(vehicle[i]);
    m_grid->setRowCount(0);
    for (const store::DriverGroup &driver : record.conductores) {
        // Empty driver groups add no row, so the grid holds only the drivers stored.
        if (driver.isEmpty())
            continue;
        const int row = m_grid->rowCount();
        m_grid->insertRow(row);
        const QString cells[] = { driver.cedula, driver.nombre, driver.licencia, driver.vigencia };
        for (int c = 0; c < 4; ++c)
            m_grid->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    m_party[ResponsibleName]->setText(record.nom_resp);
    m_party[ResponsibleId]->setText(record.ced_resp);
    m_party[ResponsiblePhones]->setText(record.tel_resp);
    m_party[ResponsibleAddress]->setText(record.dir_resp);
    writeGridHeader();
    showHistory();
    // The copy is kept for the number already set in the label above.
    keepLocalCopy();
    // The record and the choices are stored last, once every control is set, so shown() later
    // compares against what the screen showed on load.
    m_loaded = record;
    m_loadedChoices = choices();
}

Impresion::Choices Impresion::choices() const
{
    // Reads both dates and the checked option; the options share one button group, so one of them
    // is checked.
    Choices now { m_startDate->date(), m_endDate->date() };
    for (int i = 0; i < 4; ++i) {
        if (m_associationOptions[i]->isChecked())
            now.convenio = i;
    }
    return now;
}

store::ExtractRecord Impresion::shown() const
{
    store::ExtractRecord r = m_loaded;
    const Choices now = choices();
    // Only choices the operator changed replace the record's values; for example, a stored
    // convenio of 7 is shown as Ninguno, reads 3 both times, and so stays 7.
    if (now.start != m_loadedChoices.start)
        r.fecha_inicial = now.start;
    if (now.end != m_loadedChoices.end)
        r.fecha_final = now.end;
    if (now.convenio != m_loadedChoices.convenio)
        r.convenio = now.convenio;
    return r;
}

void Impresion::keepLocalCopy()
{
    // With a server this computer's pdf/ holds a copy of each document it shows or prints, written from
    // the database's bytes; one that cannot be written now is written the next time.
    document::DocumentArchive(m_session.database, m_session.ruta).ensureLocalCopy(m_extractNumber->text());
}

void Impresion::reprint()
{
    const QString number = m_extractNumber->text();
    keepLocalCopy();
    const document::DocumentSettings settings = document::loadDocumentSettings(m_session.ruta, document::QrHost::Reprint);
    // The settings are checked first, so a missing setting stops the reprint before any read,
    // question or printer.
    if (!settings) {
        m_session.prompter->message(this, settings.problem + QStringLiteral(" No se imprimió nada."), ui::MessageIcon::Critical);
        return;
    }
    // A company that could not be read when the viewer opened is read again: no page goes out without it.
    if (m_empresa->readFailed() && !m_empresa->refresh())
        return; // the store has said why
    // The third company field is left empty for the reprint page.
    const issue::Company company { m_empresa->text(QStringLiteral("razon")), m_empresa->text(QStringLiteral("nit")), {} };
    // The page is built from shown(), so dates or an association changed here are printed without
    // being stored.
    document::DatosExtracto page = issue::pageValues(shown(), company);
    // A value too long for the reprint page is named before any printer is asked for.
    if (const document::PageFit fit = document::pageFits(page, document::PageKind::Reprint, *settings.settings); !fit.ok) {
        m_session.prompter->message(this, fit.message + QStringLiteral(" No se imprimió nada."), ui::MessageIcon::Critical);
        return;
    }
    const document::QrResult qr = ui::makeQrCode(m_session, this, *settings.settings, number, document::QrHost::Reprint);
    // A failed code stops the reprint with nothing printed and nothing recorded.
    if (!qr)
        return;
    QString ignored; // the program folder's copies of the last code are a convenience
    document::QrRun::publish(m_session.ruta, qr, &ignored);
    // The clipboard is cleared and then given the extract number before printing starts.
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(number);

    ui::DrawingRuns runs(m_session, this);
    // The operator is asked about logos before the page is printed.
    const bool logos = runs.askLogos();
    page.qrCode = qr.image;
    page.logos = logos;
    QString brokenRoute;
    const bool printed = runs.printReprint(page, &brokenRoute);
    // When printReprint hands back the route as it was broken for the page, the route box shows
    // that text.
    if (!brokenRoute.isEmpty())
        m_route->setPlainText(issue::routeForDisplay(brokenRoute));
    // An act is recorded only when the print ran and at least one copy went out.
    if (printed && runs.lastCopies() > 0)
        recordReprint(runs);
}

void Impresion::recordReprint(ui::DrawingRuns &runs)
{
    const QString number = m_extractNumber->text();
    // A file path, and so a hash, is kept only when the current printer is the built-in PDF one;
    // otherwise the act carries no hash.
    const QString file = runs.currentIsBuiltInPdf()
        ? document::PdfPrinter::filePath(m_session.ruta, ui::DrawingRuns::reprintPdfName(number))
        : QString();
    // The connection is revived, if it has gone idle, before the act is written.
    store::reviveIdleConnection(m_session.database);
    QSqlDatabase db = m_session.database.connection();
    QSqlError error;
    if (!store::recordAct(db, store::ActKind::Reprint, number,
                          store::reprintDetail(runs.currentPrinterName(), runs.lastCopies()),
                          file.isEmpty() ? QString() : store::fileSha256(file), &error)) {
        // The print has already happened, so a failed record only warns; the history is refreshed
        // below either way.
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
    std::optional<QList<store::ActEntry>> acts;
    // readRetrying repeats the read; the lambda reports success when acts holds a value.
    store::readRetrying(m_session.database, [&](QSqlError *) {
        acts = store::actsOf(m_session.database.connection(), m_extractNumber->text());
        return acts.has_value();
    }, nullptr);
    // When the read fails, the list shows a single line saying so, naming the PostgreSQL server
    // when the connection has one.
    if (!acts) {
        const QString server = store::serverNameOf(m_session.database.connection());
        m_history->addItem(server.isEmpty()
                               ? QStringLiteral("No se pudo leer el historial de este extracto.")
                               : QStringLiteral("No se pudo leer el historial de este extracto: no hay conexión con el "
                                                "servidor de base de datos PostgreSQL %1.").arg(server));
        return;
    }
    for (const store::ActEntry &act : *acts) {
        // An act name that is not known is shown as its raw text.
        const std::optional<store::ActKind> kind = store::actKindFromName(act.acto);
        // Moments are parsed as ISO with milliseconds; one that does not parse is shown as stored.
        const QDateTime when = QDateTime::fromString(act.momento, Qt::ISODateWithMs);
        QString line = QStringLiteral("%1  %2  %3")
                           .arg(when.isValid() ? when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : act.momento,
                                kind ? store::actKindCaption(*kind) : act.acto, store::describeAuthor(act));
        // The detail is added in parentheses only when there is some.
        if (const QString detail = store::describeDetail(act); !detail.isEmpty())
            line += QStringLiteral("  (") + detail + QLatin1Char(')');
        m_history->addItem(line);
    }
}

void Impresion::handOff(bool modification)
{
    const QString question = modification ? QStringLiteral("Desea Modificar este ZOLB, S/N")
                                           : QStringLiteral("Desea generar un nuevo ZOLB, basado en esta Consulta S/N");
    // Declining the question leaves this screen as it is.
    if (!m_session.prompter->question(this, question))
        return;
    // The record handed over is shown(), so a changed date or association goes to the issue screen
    // too; Impresion is named as the screen it comes from.
    m_session.screens->editExtract(ui::ScreenId::Impresion, shown(),
                                   modification ? ui::ExtractHanding::Modification
                                                : ui::ExtractHanding::ModelOfNewExtract);
}

} // namespace zolb::screens
