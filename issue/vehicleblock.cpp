/*
 * Ties the issue screen's vehicle boxes (text3) to the vehicles table through the screen's record
 * set 2. Focusing the plate box refills the plate list from that record set. Leaving the plate or
 * internal-number box runs a lookup, which either fills the other boxes and moves focus on, or
 * clears them and hands over to the vehicles screen with a question. handBack and
 * handBackCancelled apply that screen's answer.
 */
#include "issue/vehicleblock.h"

#include "app/platecompletion.h"
#include "app/session.h"
#include "issue/columnvalues.h"
#include "issue/eventhook.h"
#include "issue/expedicion.h"
#include "issue/handover.h"
#include "store/datasource.h"

#include <QEvent>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>

namespace zolb::issue {

namespace {

const QString kQuestion = QStringLiteral("Nuevo Vehiculo, Desea Crearlo S/N");
constexpr int kPlateBox = 0;          // the vehicles screen's Text2(0)
constexpr int kInternalNumberBox = 4; // its Text2(4)

} // namespace

VehicleBlock::VehicleBlock(Expedicion &screen)
    : m_screen(screen)
    , m_c(screen.controls())
{
    // Returning false lets the focus-in event still reach the box after the list is refilled.
    EventHook::install(m_c.text3[0], [this](QEvent *event) {
        if (event->type() == QEvent::FocusIn)
            refillPlateList();
        return false;
    });
    onFocusLost(m_c.text3[0], [this] { lookupPlate(); });
    onFocusLost(m_c.text3[3], [this] { lookupInternalNumber(); });
}

void VehicleBlock::refillPlateList()
{
    // The vehicle record set as it stands: the whole table at first, the last lookup's result later.
    static_cast<QStringListModel *>(m_c.list3->model())
        ->setStringList(columnValues(m_screen.session().database, m_screen.data(2)->recordSource(), QStringLiteral("placa")));
}

bool VehicleBlock::lookup(const QString &field, const QString &value)
{
    store::DataSource &source = *m_screen.data(2);
    // The record source is replaced by a one-column equality filter, which also changes what the
    // next refillPlateList offers. The refresh result is not checked; hasCurrent alone decides.
    source.setRecordSource(store::RecordSource::whereEquals(QStringLiteral("vehiculos"), field, value));
    source.refresh();
    if (!source.hasCurrent()) {
        // Nothing of the vehicle found before may be stored beside another key.
        const QLineEdit *key = field == QLatin1String("placa") ? m_c.text3[0] : m_c.text3[3];
        for (QLineEdit *box : m_c.text3) {
            if (box != key)
                box->clear();
        }
        return false;
    }
    m_c.text3[1]->setText(source.text(QStringLiteral("modelo")));
    m_c.text3[2]->setText(source.text(QStringLiteral("marca")));
    // Each lookup fills the other key box, so the box that was searched is never overwritten.
    if (field == QLatin1String("placa"))
        m_c.text3[3]->setText(source.text(QStringLiteral("num_int")));
    else
        m_c.text3[0]->setText(source.text(QStringLiteral("placa")));
    m_c.text3[4]->setText(source.text(QStringLiteral("tarjeta_op")));
    m_c.text3[5]->setText(source.text(QStringLiteral("clase")));
    m_c.text3[6]->setText(source.text(QStringLiteral("fecha_op")));
    // The warning comes once the focus is in the cedula box.
    m_c.text4[0]->setFocus(Qt::OtherFocusReason);
    m_screen.validatarjeta();
    return true;
}

void VehicleBlock::lookupPlate()
{
    if (m_c.text3[0]->text().isEmpty())
        return;
    const QStringList plates = static_cast<const QStringListModel *>(m_c.list3->model())->stringList();
    // The plate is completed against the list from refillPlateList, and the completed text is what
    // is searched and handed over.
    m_c.text3[0]->setText(completePlate(plates, m_c.text3[0]->text()));
    const QString plate = m_c.text3[0]->text();
    if (!lookup(QStringLiteral("placa"), plate))
        handOver(m_screen.session(), &m_screen, m_screen, { kQuestion, ScreenId::Vehiculos, kPlateBox, plate });
}

void VehicleBlock::lookupInternalNumber()
{
    const QString number = m_c.text3[3]->text();
    if (number.isEmpty())
        return;
    if (!lookup(QStringLiteral("num_int"), number))
        handOver(m_screen.session(), &m_screen, m_screen, { kQuestion, ScreenId::Vehiculos, kInternalNumberBox, number });
}

void VehicleBlock::handBack(const VehiculoHandBack &values)
{
    // Every vehicle box except the plate box is filled, so the plate keeps the operator's text.
    m_c.text3[1]->setText(values.modelo);
    m_c.text3[2]->setText(values.marca);
    m_c.text3[3]->setText(values.num_int);
    m_c.text3[4]->setText(values.tarjeta_op);
    m_c.text3[5]->setText(values.clase);
    m_c.text3[6]->setText(values.fecha_op);
    focusLater(m_c.text4[0]);
}

void VehicleBlock::handBackCancelled()
{
    // The unknown plate is cleared so that no vehicle without a record stays on the form.
    m_c.text3[0]->clear();
    focusLater(m_c.text3[0]);
}

} // namespace zolb::issue
