/*
 * Fills the driver boxes of the extract screen and keeps its drivers grid. Leaving the cédula box
 * looks the driver up by cédula. Typing in the name box lists in List2 the names that start with
 * what was typed so far, and picking from that list looks the driver up by name. Both lookups
 * filter the screen's record set Data3, copy cédula, name, licence and validity into the boxes,
 * warn of an expired licence and move the focus to the add button. An unknown cédula offers the
 * drivers' maintenance screen, whose answer returns through handBack or handBackCancelled.
 */
#include "issue/driverblock.h"

#include "app/maskeddateedit.h"
#include "app/session.h"
#include "issue/columnvalues.h"
#include "issue/driversgrid.h"
#include "issue/eventhook.h"
#include "issue/expedicion.h"
#include "issue/handover.h"
#include "store/datasource.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

namespace zolb::issue {

namespace {

const QString kTable = QStringLiteral("conductores");

} // namespace

DriverBlock::DriverBlock(Expedicion &screen)
    : m_screen(screen)
    , m_c(screen.controls())
{
    // Runs on every focus loss, so leaving an empty box does nothing and a filled one is looked up
    // again each time.
    onFocusLost(m_c.text4[0], [this] { lookupCedula(); });
    // The hook swallows a key only when nameKey returns true, which happens only for Down into a
    // visible list.
    EventHook::install(m_c.text4[1], [this](QEvent *event) {
        return event->type() == QEvent::KeyPress && nameKey(static_cast<QKeyEvent *>(event));
    });
    EventHook::install(m_c.list2, [this](QEvent *event) {
        return event->type() == QEvent::KeyPress && listKey(static_cast<QKeyEvent *>(event));
    });
    QObject::connect(m_c.list2, &QListWidget::itemDoubleClicked, m_c.list2, [this] { pickName(); });
    QObject::connect(m_c.command1, &QToolButton::clicked, m_c.command1, [this] { addRow(); });
    QObject::connect(m_c.command3, &QToolButton::clicked, m_c.command3, [this] { removeRow(); });
}

// Replaces Data3's record source with an equality filter and refreshes it. With no current row it
// returns false and leaves every box as it was.
bool DriverBlock::lookup(const QString &field, const QString &value)
{
    store::DataSource &source = *m_screen.data(3);
    source.setRecordSource(store::RecordSource::whereEquals(kTable, field, value));
    source.refresh();
    if (!source.hasCurrent())
        return false;
    m_c.text4[0]->setText(source.text(QStringLiteral("cedula")));
    m_c.text4[1]->setText(source.text(QStringLiteral("nombre")));
    m_c.text4[2]->setText(source.text(QStringLiteral("licencia")));
    m_c.maskEdBox1->setMaskedText(source.text(QStringLiteral("fecha_v")));
    // The warning comes before the focus moves to "Agregar Registro".
    m_screen.validalicencia();
    m_c.command1->setFocus(Qt::OtherFocusReason);
    return true;
}

void DriverBlock::lookupCedula()
{
    const QString cedula = m_c.text4[0]->text();
    if (cedula.isEmpty())
        return;
    if (lookup(QStringLiteral("cedula"), cedula))
        return;
    // Nothing of the driver found before may be added beside another cédula.
    m_c.text4[1]->clear();
    m_c.text4[2]->clear();
    m_c.maskEdBox1->clearDate();
    handOver(m_screen.session(), &m_screen, m_screen,
                 { QStringLiteral("Nuevo Conductor, Desea Crearlo S/N"), ScreenId::Conductores, 0, cedula });
}

// Returning false lets the key reach the box after the search. For example, with "PE" in the box,
// typing R searches for names starting with PE.
bool DriverBlock::nameKey(QKeyEvent *key)
{
    if (key->key() == Qt::Key_Down && m_c.list2->isVisible()) {
        // Highlights the first name when none is current, so the list takes the focus with a row
        // ready to pick.
        if (!m_c.list2->currentItem())
            m_c.list2->setCurrentRow(0);
        m_c.list2->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (!typesCharacter(key))
        return false;
    // Searched with the text before this key, Enter included; a search without names keeps the old list.
    const QString before = m_c.text4[1]->text();
    if (before.isEmpty()) {
        m_c.list2->hide();
        return false;
    }
    const QStringList names = columnValues(
        m_screen.session().database,
        store::RecordSource::whereStartsWith(kTable, QStringLiteral("nombre"), before, { QStringLiteral("nombre") }),
        QStringLiteral("nombre"));
    if (!names.isEmpty()) {
        m_c.list2->clear();
        m_c.list2->addItems(names);
        showListBelow(m_c.list2, m_c.text4[1]);
    }
    return false;
}

bool DriverBlock::listKey(QKeyEvent *key)
{
    // Any character key picks the highlighted name, not only Enter.
    if (!typesCharacter(key))
        return false;
    pickName();
    return true;
}

void DriverBlock::pickName()
{
    const QListWidgetItem *item = m_c.list2->currentItem();
    if (!item)
        return;
    // The list stays open when the picked name no longer finds a driver.
    if (!lookup(QStringLiteral("nombre"), item->text()))
        return;
    m_c.list2->hide();
}

void DriverBlock::addRow()
{
    if (m_c.grid1->driverCount() >= DriversGrid::kMaxDrivers)
        return; // three drivers already
    // The row takes the four boxes as they stand; encabezado then rewrites the grid's header.
    m_c.grid1->addDriver({ m_c.text4[0]->text(), m_c.text4[1]->text(), m_c.text4[2]->text(),
                           m_c.maskEdBox1->maskedText() });
    m_screen.encabezado();
}

void DriverBlock::removeRow()
{
    m_c.grid1->removeLastDriver();
}

void DriverBlock::handBack(const ConductorHandBack &values)
{
    // The cédula box keeps what was typed; only the other three fields come from the created
    // record.
    m_c.text4[1]->setText(values.nombre);
    m_c.text4[2]->setText(values.licencia);
    m_c.maskEdBox1->setMaskedText(values.fecha_v);
    // The focus goes to the route box by the activation of the screen.
}

void DriverBlock::handBackCancelled()
{
    // With the cédula cleared, the next focus loss does not offer the same driver again. The other
    // boxes were already cleared before the hand-over.
    m_c.text4[0]->clear();
}

} // namespace zolb::issue
