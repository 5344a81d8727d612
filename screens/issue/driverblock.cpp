/*
 * Runs the driver entry row of the issue screen. When the cédula box loses focus, the cédula is
 * looked up exactly in conductores through the screen's driver record set. Typing in the name box
 * fills the hidden list below it with names that start with the typed text, and a key or a double
 * click picks one for an exact lookup by name. A hit fills the boxes, warns on an expired licence
 * and moves the focus to the add button. A cédula miss hands over to a creation screen, whose
 * answer comes back through handBack or handBackCancelled.
 */
#include "screens/issue/driverblock.h"

#include "issue/columnvalues.h"
#include "screens/issue/driversgrid.h"
#include "screens/issue/expedicion.h"
#include "screens/issue/handover.h"
#include "store/datasource.h"
#include "ui/eventhook.h"
#include "ui/maskeddateedit.h"
#include "ui/session.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

namespace zolb::screens {

namespace {

// Both the exact lookups and the name prefix search read this table.
const QString kTable = QStringLiteral("conductores");

} // namespace

DriverBlock::DriverBlock(Expedicion &screen)
    : m_screen(screen)
    , m_c(screen.controls())
{
    // Each hook returns true only for a key it consumes; any other key goes on to the box or list
    // as usual.
    ui::onFocusLost(m_c.driverId, [this] { lookupCedula(); });
    ui::EventHook::install(m_c.driverName, [this](QEvent *event) {
        return event->type() == QEvent::KeyPress && nameKey(static_cast<QKeyEvent *>(event));
    });
    ui::EventHook::install(m_c.driverNames, [this](QEvent *event) {
        return event->type() == QEvent::KeyPress && listKey(static_cast<QKeyEvent *>(event));
    });
    // Each connection uses its sender as context, so it ends with that widget.
    QObject::connect(m_c.driverNames, &QListWidget::itemDoubleClicked, m_c.driverNames, [this] { pickName(); });
    QObject::connect(m_c.addDriverButton, &QToolButton::clicked, m_c.addDriverButton, [this] { addRow(); });
    QObject::connect(m_c.removeDriverButton, &QToolButton::clicked, m_c.removeDriverButton, [this] { removeRow(); });
}

bool DriverBlock::lookup(const QString &field, const QString &value)
{
    store::DataSource &source = *m_screen.driverSource();
    // The new statement replaces whatever the shared set held, so each lookup reads only its own
    // filter.
    source.setRecordSource(store::RecordSource::whereEquals(kTable, field, value));
    source.refresh();
    if (!source.hasCurrent())
        return false;
    m_c.driverId->setText(source.text(QStringLiteral("cedula")));
    m_c.driverName->setText(source.text(QStringLiteral("nombre")));
    m_c.licence->setText(source.text(QStringLiteral("licencia")));
    m_c.licenceExpiry->setMaskedText(source.text(QStringLiteral("fecha_v")));
    // The warning comes before the focus moves to "Agregar Registro".
    m_screen.warnIfLicenceExpired();
    m_c.addDriverButton->setFocus(Qt::OtherFocusReason);
    return true;
}

void DriverBlock::lookupCedula()
{
    const QString cedula = m_c.driverId->text();
    if (cedula.isEmpty())
        return;
    if (lookup(QStringLiteral("cedula"), cedula))
        return;
    // Nothing of the driver found before may be added beside another cédula.
    m_c.driverName->clear();
    m_c.licence->clear();
    m_c.licenceExpiry->clearDate();
    // A read that failed (the store has said why) found nothing either way: no driver is offered for creation.
    if (m_screen.driverSource()->readFailed()) {
        ui::focusLater(m_c.driverId);
        return;
    }
    handOver(m_screen.session(), &m_screen, m_screen,
             { QStringLiteral("Nuevo Conductor, Desea Crearlo S/N"),
               { ui::ReferenceKind::Driver, QStringLiteral("cedula"), cedula } });
}

bool DriverBlock::nameKey(QKeyEvent *key)
{
    // Down moves into a visible list, highlighting the first row when none is, and consumes the
    // key so the box does not see it.
    if (key->key() == Qt::Key_Down && m_c.driverNames->isVisible()) {
        if (!m_c.driverNames->currentItem())
            m_c.driverNames->setCurrentRow(0);
        m_c.driverNames->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (!ui::typesCharacter(key))
        return false;
    // Searched with the text before this key, Enter included; a search without names keeps the old list.
    const QString before = m_c.driverName->text();
    if (before.isEmpty()) {
        m_c.driverNames->hide();
        return false;
    }
    // For example, "JUA" typed before the key matches both "JUAN" and "JUANA" in the nombre
    // column.
    const QStringList names = issue::columnValues(
        m_screen.session().database,
        store::RecordSource::whereStartsWith(kTable, QStringLiteral("nombre"), before, { QStringLiteral("nombre") }),
        QStringLiteral("nombre"));
    if (!names.isEmpty()) {
        m_c.driverNames->clear();
        m_c.driverNames->addItems(names);
        showListBelow(m_c.driverNames, m_c.driverName);
    }
    // Returning false lets the key still reach the name box.
    return false;
}

bool DriverBlock::listKey(QKeyEvent *key)
{
    // Any character key picks the highlighted name, not only Enter.
    if (!ui::typesCharacter(key))
        return false;
    // Consuming the key keeps it out of the list's own handling.
    pickName();
    return true;
}

void DriverBlock::pickName()
{
    const QListWidgetItem *item = m_c.driverNames->currentItem();
    if (!item)
        return;
    // When the name lookup finds nothing, the list stays open for another pick.
    if (!lookup(QStringLiteral("nombre"), item->text()))
        return;
    m_c.driverNames->hide();
}

void DriverBlock::addRow()
{
    // driverCount leaves out the header row: a grid of four rows counts three drivers and refuses
    // a fourth.
    if (m_c.driversGrid->driverCount() >= DriversGrid::kMaxDrivers)
        return; // three drivers already
    m_c.driversGrid->addDriver({ m_c.driverId->text(), m_c.driverName->text(), m_c.licence->text(),
                           m_c.licenceExpiry->maskedText() });
    // Captions go into row 0 after each add.
    m_screen.writeDriversHeader();
}

void DriverBlock::removeRow()
{
    m_c.driversGrid->removeLastDriver();
}

void DriverBlock::handBack(const ui::ConductorHandBack &values)
{
    // The cédula box keeps the value that started the hand-over.
    m_c.driverName->setText(values.nombre);
    m_c.licence->setText(values.licencia);
    m_c.licenceExpiry->setMaskedText(values.fecha_v);
    // The focus goes to the route box by the activation of the screen.
}

void DriverBlock::handBackCancelled()
{
    // An empty cédula box makes the next focus loss look nothing up.
    m_c.driverId->clear();
}

} // namespace zolb::screens
