/*
 * Runs the extract screen. It builds the controls, creates six record sets, hands the contract,
 * vehicle and driver sections to three blocks that wire their own keys, and loads a fresh extract.
 * cargazolb recomposes the number in Label2 from the company row, the contract year, the contract
 * number and the consecutive; when isModifying() holds, it shows the number kept by takeExtract
 * instead. takeExtract fills every section from a stored extract. GRABAR only emits grabarPressed,
 * which the ExtractSave created in the constructor answers, and records created on maintenance
 * screens come back through the hand-back methods to the matching block.
 */
#include "issue/expedicion.h"

#include "app/inputrules.h"
#include "app/maskeddateedit.h"
#include "app/prompter.h"
#include "app/screenlook.h"
#include "app/session.h"
#include "issue/contractblock.h"
#include "issue/driverblock.h"
#include "issue/driversgrid.h"
#include "issue/eventhook.h"
#include "issue/extractsave.h"
#include "issue/expiry.h"
#include "issue/extractparts.h"
#include "issue/issueform.h"
#include "issue/numbering.h"
#include "issue/vehicleblock.h"
#include "store/datasource.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QToolButton>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace zolb::issue {

// The controls come first, because the record sets, blocks and input rules all reach them. load
// runs last, once the record sets it reads exist.
Expedicion::Expedicion(Session &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("expedicion"));
    setWindowTitle(QStringLiteral("EXPEDICION ZOLB"));
    m_c = buildExpedicionControls(this, session.prompter);
    createDataSources();
    // The blocks hook their keys before the keystroke rule, so they see each key once, upper-cased.
    m_contract = std::make_unique<ContractBlock>(*this);
    m_vehicle = std::make_unique<VehicleBlock>(*this);
    m_drivers = std::make_unique<DriverBlock>(*this);
    applyInputRules();
    connect(m_c.grabar, &QPushButton::clicked, this, &Expedicion::Grabar_Click);
    new ExtractSave(*this); // answers grabarPressed
    connect(m_c.command4, &QPushButton::clicked, this, &Expedicion::closeScreen);
    load();
}

Expedicion::~Expedicion() = default;

// Data1 to Data6 are children of the screen. Only Data2 to Data5 get a whole table here
// (vehiculos, conductores, cextracto, empresa); Data1 and Data6 get none.
void Expedicion::createDataSources()
{
    for (int i = 0; i < 6; ++i) {
        m_data[i] = new store::DataSource(m_session.database, this);
        m_data[i]->setObjectName(QStringLiteral("Data%1").arg(i + 1));
    }
    data(2)->setRecordSource(store::RecordSource::wholeTable(QStringLiteral("vehiculos")));
    data(3)->setRecordSource(store::RecordSource::wholeTable(QStringLiteral("conductores")));
    data(4)->setRecordSource(store::RecordSource::wholeTable(QStringLiteral("cextracto")));
    data(5)->setRecordSource(store::RecordSource::wholeTable(QStringLiteral("empresa")));
}

void Expedicion::applyInputRules()
{
    // text1[2] is never built, because the route box carries the name Text1(2), so its empty slot
    // is skipped.
    for (QLineEdit *box : m_c.text1) {
        if (box)
            KeystrokeRule::apply(box);
    }
    KeystrokeRule::apply(m_c.route);
    for (const auto &array : { m_c.text2, m_c.text3 }) {
        for (QLineEdit *box : array)
            KeystrokeRule::apply(box);
    }
    for (QLineEdit *box : m_c.text4)
        KeystrokeRule::apply(box);
    KeystrokeRule::apply(m_c.maskEdBox1);
    applyDatePickerEnterRule(m_c.dtfecha1);
    applyDatePickerEnterRule(m_c.dtfecha2);
    // Enter on a focused button presses it: a driver found leaves the focus on "Agregar Registro".
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *> { m_c.command1, m_c.command3, m_c.command2,
                                                                              m_c.grabar, m_c.command4 }) {
        // The key is swallowed after the click so that it is not handled a second time.
        EventHook::install(button, [button](QEvent *event) {
            if (event->type() != QEvent::KeyPress)
                return false;
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter)
                return false;
            button->click();
            return true;
        });
    }
}

void Expedicion::load()
{
    // A fresh extract runs from today to thirty days later, with this year as contract year, the
    // first service type, association Ninguno and contract number 0000.
    const QDate today = QDate::currentDate();
    m_c.dtfecha1->setDate(today);
    m_c.dtfecha2->setDate(today.addDays(30));
    m_c.text4[3]->setText(QString::number(today.year()));
    m_c.text1[1]->setText(kDefaultObject);
    m_c.combo1->setCurrentIndex(0);
    m_c.option1[3]->setChecked(true);

    setScreenBackground(this, m_session);

    m_contractNumber = QStringLiteral("0000");
    m_c.grid1->clearDrivers();
    // When the stored consecutive is not a number, the box keeps its text and the number is still
    // composed from it.
    if (const std::optional<QString> next = readNextConsecutive(*data(4)))
        m_c.text1[0]->setText(*next);
    else
        m_session.prompter->message(this, QStringLiteral("El consecutivo guardado de los extractos no es un número"),
                                    MessageIcon::Critical);
    cargazolb();
}

void Expedicion::cargazolb()
{
    // Needs the company row from Data5. Without it the operator is told, and Label2 keeps its
    // previous text.
    const std::optional<CompanyIds> ids = readCompanyIds(*data(5));
    if (!ids) {
        m_session.prompter->message(this, QStringLiteral("Debe Registrar Informacion de la Empresa"));
        return;
    }
    // The parts go in this order: office code, resolution, short year, contract year box, contract
    // number, consecutive box.
    m_c.label2->setText(isModifying() ? m_modifiedNumber
                                      : composeExtractNumber({ ids->officeCode, ids->resolution, ids->shortYear,
                                                               m_c.text4[3]->text(), m_contractNumber,
                                                               m_c.text1[0]->text() }));
}

void Expedicion::setContractNumber(const QString &number)
{
    m_contractNumber = number.isEmpty() ? QStringLiteral("0000") : number; // as before any contract was chosen
    cargazolb();
}

void Expedicion::takeExtract(const store::ExtractRecord &extract, Handing handing)
{
    // Set first: the contract number written below recomposes the number.
    m_modifiedNumber = handing == Handing::Modification ? extract.nzolb.trimmed() : QString();
    m_c.combo1->setCurrentText(serviceTypeOf(extract.objeto_ct));
    m_c.route->setPlainText(routeForDisplay(extract.destino_ct));
    m_c.dtfecha1->setDate(extract.fecha_inicial);
    m_c.dtfecha2->setDate(extract.fecha_final);
    // A convenio outside 0 to 2 checks Ninguno. For example, 5 selects option1[3]; the association
    // group's button ids are these same values.
    m_c.option1[extract.convenio >= 0 && extract.convenio <= 2 ? extract.convenio : 3]->setChecked(true);
    m_c.text1[3]->setText(extract.convenio_con);
    // text2[0] takes party[0] and text2[1] takes contratante directly. The loop then gives
    // text2[i] party[i - 1], so text2[2] gets the contract number cut from nzolb and text2[3] to
    // text2[6] get the responsible's name, cédula, address and phone.
    const QString party[] = { extract.nit_ct,  contractNumberOf(extract.nzolb), extract.nom_resp, extract.ced_resp,
                              extract.dir_resp, extract.tel_resp };
    m_c.text2[0]->setText(party[0]);
    m_c.text2[1]->setText(extract.contratante);
    for (int i = 2; i <= 6; ++i)
        m_c.text2[i]->setText(party[i - 1]);
    // text3[6], the operation card date, keeps whatever it held before.
    const QString vehicle[] = { extract.placa, extract.modelo, extract.marca, extract.num_int, extract.num_top, extract.clase };
    for (int i = 0; i < 6; ++i)
        m_c.text3[i]->setText(vehicle[i]);
    m_c.grid1->clearDrivers();
    // Empty driver groups are skipped, so a gap among the stored groups leaves no blank row.
    for (const store::DriverGroup &driver : extract.conductores) {
        if (!driver.isEmpty())
            m_c.grid1->addDriver({ driver.cedula, driver.nombre, driver.licencia, driver.vigencia });
    }
    cargazolb();
    encabezado();
}

void Expedicion::encabezado()
{
    m_c.grid1->writeHeader();
}

void Expedicion::validatarjeta()
{
    // Judged against today's date, not against the contract dates.
    if (hasExpired(m_c.text3[6]->text(), QDate::currentDate()))
        m_session.prompter->message(this, QStringLiteral("TARJETA DE OPERACION VENCIDA"));
}

void Expedicion::validalicencia()
{
    if (hasExpired(m_c.maskEdBox1->maskedText(), QDate::currentDate()))
        m_session.prompter->message(this, QStringLiteral("LICENCIA DE CONDUCTOR VENCIDA"));
}

void Expedicion::Grabar_Click()
{
    emit grabarPressed();
}

void Expedicion::contratanteSaved(const ContratanteHandBack &values)
{
    m_contract->handBack(values);
}

void Expedicion::vehiculoSaved(const VehiculoHandBack &values)
{
    m_vehicle->handBack(values);
}

void Expedicion::conductorSaved(const ConductorHandBack &values)
{
    m_drivers->handBack(values);
}

void Expedicion::contratanteCancelled()
{
    m_contract->handBackCancelled();
}

void Expedicion::vehiculoCancelled()
{
    m_vehicle->handBackCancelled();
}

void Expedicion::conductorCancelled()
{
    m_drivers->handBackCancelled();
}

void Expedicion::focusRoute()
{
    // After the window's own focus restore, which runs once the activation is done.
    QTimer::singleShot(0, this, [this] { m_c.route->setFocus(Qt::OtherFocusReason); });
}

void Expedicion::watchSubWindow()
{
    // Called on every parent change. The equality test keeps a second connection from being made
    // to the same subwindow.
    auto *window = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (window == m_subWindow)
        return;
    m_subWindow = window;
    if (!window)
        return;
    // Only a change into the active state moves the focus, not every later state change while it
    // stays active.
    connect(window, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
        if ((now & Qt::WindowActive) && !(before & Qt::WindowActive))
            focusRoute();
    });
}

bool Expedicion::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        watchSubWindow();
    else if (event->type() == QEvent::WindowActivate && isWindow())
        focusRoute();
    return QWidget::event(event);
}

void Expedicion::closeScreen()
{
    // Inside an MDI area, closing the subwindow makes its frame go with the screen.
    if (m_subWindow)
        m_subWindow->close();
    else
        close();
}

void Expedicion::closeEvent(QCloseEvent *event)
{
    // Closed without saving: the modification ends with the screen.
    m_modifiedNumber.clear();
    QWidget::closeEvent(event);
}

} // namespace zolb::issue
