#include "screens/issue/expedicion.h"

#include "issue/expiry.h"
#include "issue/extractparts.h"
#include "issue/issueform.h"
#include "issue/numbering.h"
#include "screens/issue/contractblock.h"
#include "screens/issue/driverblock.h"
#include "screens/issue/driversgrid.h"
#include "screens/issue/saveblock.h"
#include "screens/issue/vehicleblock.h"
#include "store/datasource.h"
#include "ui/eventhook.h"
#include "ui/inputrules.h"
#include "ui/maskeddateedit.h"
#include "ui/prompter.h"
#include "ui/screenlook.h"
#include "ui/session.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QToolButton>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStringListModel>
#include <QCheckBox>
#include <QGroupBox>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace zolb::screens {

Expedicion::Expedicion(ui::Session &session, QWidget *parent)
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
    ui::setScreenBackground(this, m_session);
    connect(m_c.saveButton, &QPushButton::clicked, this, &Expedicion::requestSave);
    new SaveBlock(*this); // answers grabarPressed
    connect(m_c.exitButton, &QPushButton::clicked, this, &Expedicion::closeScreen);
    load();
}

Expedicion::~Expedicion() = default;

void Expedicion::createDataSources()
{
    // Made anew rather than re-pointed: a fresh set holds no rows and no current record of a past lookup.
    for (store::DataSource *old : { m_partySource, m_vehicleSource, m_driverSource, m_counterSource, m_companySource })
        delete old;
    auto make = [this](int n, const QString &table) {
        auto *source = new store::DataSource(m_session.database, this);
        source->setObjectName(QStringLiteral("Data%1").arg(n));
        if (!table.isEmpty())
            source->setRecordSource(store::RecordSource::wholeTable(table));
        return source;
    };
    m_partySource = make(1, QString()); // each lookup sets its own statement
    m_vehicleSource = make(2, QStringLiteral("vehiculos"));
    m_driverSource = make(3, QStringLiteral("conductores"));
    m_counterSource = make(4, QStringLiteral("cextracto"));
    m_companySource = make(5, QStringLiteral("empresa"));
}

void Expedicion::applyInputRules()
{
    for (QLineEdit *box : m_c.lineBoxes())
        ui::KeystrokeRule::apply(box);
    ui::KeystrokeRule::apply(m_c.route);
    ui::KeystrokeRule::apply(m_c.licenceExpiry);
    ui::applyDatePickerEnterRule(m_c.startDate);
    ui::applyDatePickerEnterRule(m_c.endDate);
    // Enter on a focused button presses it: a driver found leaves the focus on "Agregar Registro".
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *> { m_c.addDriverButton, m_c.removeDriverButton, m_c.closeResponsibleButton,
                                                                              m_c.saveButton, m_c.exitButton }) {
        ui::EventHook::install(button, [button](QEvent *event) {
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
    const QDate today = QDate::currentDate();
    m_c.startDate->setDate(today);
    m_c.endDate->setDate(today.addDays(30));
    m_c.contractYear->setText(QString::number(today.year()));
    m_c.objectText->setText(kDefaultObject);
    m_c.serviceKind->setCurrentIndex(0);
    m_c.associationOptions[3]->setChecked(true);

    m_contractNumber = QStringLiteral("0000");
    m_c.driversGrid->clearDrivers();
    if (const std::optional<QString> next = issue::readNextConsecutive(*m_counterSource))
        m_c.consecutive->setText(*next);
    else if (!m_counterSource->readFailed()) // a failed read is reported by the store, naming the server
        m_session.prompter->message(this, QStringLiteral("El consecutivo guardado de los extractos no es un número"),
                                    ui::MessageIcon::Critical);
    recomposeExtractNumber();
}

void Expedicion::reset()
{
    m_modifiedNumber.clear();
    m_handed.reset();
    m_c.editResponsible->setChecked(false);
    m_c.responsibleFrame->hide();
    for (QListWidget *list : { m_c.partyNames, m_c.driverNames }) {
        list->hide();
        list->clear();
    }
    // The hidden plate list is left as it is: the plate box fills it afresh whenever it takes the
    // focus, before any completion reads it, and emptying 100,000 plates here costs the operator a wait.
    // setText, unlike clear(), also forgets the undo history, as a new box has none.
    for (QLineEdit *box : m_c.lineBoxes())
        box->setText(QString());
    m_c.licenceExpiry->clearDate();
    m_c.licenceExpiry->setCursorPosition(0); // an empty mask leaves it at the end
    m_c.route->setPlainText(QString());
    // An editable list keeps what was typed into it as an item of its own.
    m_c.serviceKind->clear();
    m_c.serviceKind->addItems(serviceKinds());
    m_c.driversGrid->restoreFreshLook();
    createDataSources();
    load();
    focusRoute();
}

void Expedicion::recomposeExtractNumber()
{
    const std::optional<issue::CompanyIds> ids = issue::readCompanyIds(*m_companySource);
    if (!ids) {
        // A company that could not be read is not missing: the store has reported the failed read.
        if (!m_companySource->readFailed())
            m_session.prompter->message(this, QStringLiteral("Debe Registrar Informacion de la Empresa"));
        return;
    }
    m_c.extractNumber->setText(isModifying() ? m_modifiedNumber
                                      : issue::composeExtractNumber({ ids->officeCode, ids->resolution, ids->shortYear,
                                                               m_c.contractYear->text(), m_contractNumber,
                                                               m_c.consecutive->text() }));
}

void Expedicion::setContractNumber(const QString &number)
{
    m_contractNumber = number.isEmpty() ? QStringLiteral("0000") : number; // as before any contract was chosen
    recomposeExtractNumber();
}

void Expedicion::takeExtract(const store::ExtractRecord &extract, Handing handing)
{
    // Set first: the contract number written below recomposes the number.
    m_modifiedNumber = handing == Handing::Modification ? extract.nzolb.trimmed() : QString();
    m_c.serviceKind->setCurrentText(issue::serviceTypeOf(extract.objeto_ct));
    m_c.route->setPlainText(issue::routeForDisplay(extract.destino_ct));
    m_c.startDate->setDate(extract.fecha_inicial);
    m_c.endDate->setDate(extract.fecha_final);
    m_c.associationOptions[extract.convenio >= 0 && extract.convenio <= 2 ? extract.convenio : 3]->setChecked(true);
    for (const ColumnBox &box : columnBoxes())
        (m_c.*box.box)->setText(extract.*box.column);
    m_c.partyContract->setText(issue::contractNumberOf(extract.nzolb));
    m_c.driversGrid->clearDrivers();
    for (const store::DriverGroup &driver : extract.conductores) {
        if (!driver.isEmpty())
            m_c.driversGrid->addDriver({ driver.cedula, driver.nombre, driver.licencia, driver.vigencia });
    }
    recomposeExtractNumber();
    writeDriversHeader();
    // Read after the boxes' own reactions (upper case, length, the number), as a save would read them.
    m_handed = issue::HandedExtract { extract, readIssueForm(*this) };
}

void Expedicion::writeDriversHeader()
{
    m_c.driversGrid->writeHeader();
}

void Expedicion::warnIfOperationCardExpired()
{
    if (issue::hasExpired(m_c.operationCardDate->text(), QDate::currentDate()))
        m_session.prompter->message(this, QStringLiteral("TARJETA DE OPERACION VENCIDA"));
}

void Expedicion::warnIfLicenceExpired()
{
    if (issue::hasExpired(m_c.licenceExpiry->maskedText(), QDate::currentDate()))
        m_session.prompter->message(this, QStringLiteral("LICENCIA DE CONDUCTOR VENCIDA"));
}

void Expedicion::requestSave()
{
    emit grabarPressed();
}

void Expedicion::contratanteSaved(const ui::ContratanteHandBack &values)
{
    m_contract->handBack(values);
}

void Expedicion::vehiculoSaved(const ui::VehiculoHandBack &values)
{
    m_vehicle->handBack(values);
}

void Expedicion::conductorSaved(const ui::ConductorHandBack &values)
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
    auto *window = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (window == m_subWindow)
        return;
    m_subWindow = window;
    if (!window)
        return;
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
    if (m_subWindow)
        m_subWindow->close();
    else
        close();
}

void Expedicion::closeEvent(QCloseEvent *event)
{
    // Closed without saving: the modification ends with the screen.
    m_modifiedNumber.clear();
    m_handed.reset();
    QWidget::closeEvent(event);
}

} // namespace zolb::screens
