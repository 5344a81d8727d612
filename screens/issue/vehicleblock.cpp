/*
 * Ties the issue screen's vehicle boxes to the vehicle table. Focusing the plate box reloads the
 * hidden plate list from the screen's shared vehicle source. Leaving the plate box completes the
 * plate, and leaving either key box looks the key up. A hit fills the other boxes; a miss clears
 * them and, unless the read failed, offers the creation of the vehicle through handOver. The
 * maintenance screen's answer comes back through handBack or handBackCancelled. Because lookup
 * repoints the shared source, the next plate list comes from the last lookup.
 */
#include "screens/issue/vehicleblock.h"

#include "issue/columnvalues.h"
#include "reference/platecompletion.h"
#include "screens/issue/expedicion.h"
#include "screens/issue/handover.h"
#include "store/datasource.h"
#include "ui/eventhook.h"
#include "ui/session.h"

#include <QEvent>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>

namespace zolb::screens {

namespace {

const QString kQuestion = QStringLiteral("Nuevo Vehiculo, Desea Crearlo S/N");

} // namespace

VehicleBlock::VehicleBlock(Expedicion &screen)
    : m_screen(screen)
    , m_c(screen.controls())
{
    // Returning false lets the focus event go on to the box; the hook only refreshes the list
    // before it.
    ui::EventHook::install(m_c.plate, [this](QEvent *event) {
        if (event->type() == QEvent::FocusIn)
            refillPlateList();
        return false;
    });
    ui::onFocusLost(m_c.plate, [this] { lookupPlate(); });
    ui::onFocusLost(m_c.internalNumber, [this] { lookupInternalNumber(); });
}

void VehicleBlock::refillPlateList()
{
    // The vehicle record set as it stands: the whole table at first, the last lookup's result later.
    static_cast<QStringListModel *>(m_c.allPlates->model())
        ->setStringList(issue::columnValues(m_screen.session().database, m_screen.vehicleSource()->recordSource(), QStringLiteral("placa")));
}

bool VehicleBlock::lookup(const QString &field, const QString &value)
{
    store::DataSource &source = *m_screen.vehicleSource();
    // The filter names the column searched, so a plate lookup matches plates only and an
    // internal-number lookup matches internal numbers only.
    source.setRecordSource(store::RecordSource::whereEquals(QStringLiteral("vehiculos"), field, value));
    source.refresh();
    if (!source.hasCurrent()) {
        // Nothing of the vehicle found before may be stored beside another key.
        const QLineEdit *key = field == QLatin1String("placa") ? m_c.plate : m_c.internalNumber;
        for (QLineEdit *box : m_c.vehicleBoxes()) {
            if (box != key)
                box->clear();
        }
        return false;
    }
    m_c.model->setText(source.text(QStringLiteral("modelo")));
    m_c.make->setText(source.text(QStringLiteral("marca")));
    // The key that was typed stays as it is; only the other key is filled from the record.
    if (field == QLatin1String("placa"))
        m_c.internalNumber->setText(source.text(QStringLiteral("num_int")));
    else
        m_c.plate->setText(source.text(QStringLiteral("placa")));
    m_c.operationCard->setText(source.text(QStringLiteral("tarjeta_op")));
    m_c.vehicleClass->setText(source.text(QStringLiteral("clase")));
    m_c.operationCardDate->setText(source.text(QStringLiteral("fecha_op")));
    // The warning comes once the focus is in the cedula box.
    m_c.driverId->setFocus(Qt::OtherFocusReason);
    m_screen.warnIfOperationCardExpired();
    return true;
}

bool VehicleBlock::readFailed(QLineEdit *key)
{
    // Only a failed read returns true here; a read that simply found nothing returns false, so the
    // caller goes on to offer creation.
    if (!m_screen.vehicleSource()->readFailed())
        return false;
    // The store has said why; the operator tries again from the box, and no vehicle is offered for creation.
    ui::focusLater(key);
    return true;
}

void VehicleBlock::lookupPlate()
{
    if (m_c.plate->text().isEmpty())
        return;
    // Completion uses the list loaded when the box took focus, so a plate typed in part is
    // expanded from that list before the lookup.
    const QStringList plates = static_cast<const QStringListModel *>(m_c.allPlates->model())->stringList();
    m_c.plate->setText(reference::completePlate(plates, m_c.plate->text()));
    const QString plate = m_c.plate->text();
    // The order matters: readFailed is asked only after a miss, and handOver runs only when that
    // miss is not a failed read.
    if (!lookup(QStringLiteral("placa"), plate) && !readFailed(m_c.plate))
        handOver(m_screen.session(), &m_screen, m_screen,
                 { kQuestion, { ui::ReferenceKind::Vehicle, QStringLiteral("placa"), plate } });
}

void VehicleBlock::lookupInternalNumber()
{
    const QString number = m_c.internalNumber->text();
    // Unlike the plate, an internal number is not completed; an empty box does nothing.
    if (number.isEmpty())
        return;
    if (!lookup(QStringLiteral("num_int"), number) && !readFailed(m_c.internalNumber))
        handOver(m_screen.session(), &m_screen, m_screen,
                 { kQuestion, { ui::ReferenceKind::Vehicle, QStringLiteral("num_int"), number } });
}

// Every vehicle box except the plate is filled from the values handed back; the plate box keeps
// what it held.
void VehicleBlock::handBack(const ui::VehiculoHandBack &values)
{
    m_c.model->setText(values.modelo);
    m_c.make->setText(values.marca);
    m_c.internalNumber->setText(values.num_int);
    m_c.operationCard->setText(values.tarjeta_op);
    m_c.vehicleClass->setText(values.clase);
    m_c.operationCardDate->setText(values.fecha_op);
    ui::focusLater(m_c.driverId);
}

// A cancelled creation empties the plate box and returns the focus there; the other vehicle boxes
// are left as they are.
void VehicleBlock::handBackCancelled()
{
    m_c.plate->clear();
    ui::focusLater(m_c.plate);
}

} // namespace zolb::screens
