/*
 * Drives the contracting-party controls of the Expedicion screen, all of which share the screen's
 * data source 1. Leaving the NIT box fills the party's fields from a lookup, or hands over to the
 * Contratante screen when the NIT is unknown. Typing a name fills a list of matching names through
 * event hooks, and picking one loads that record by name. handBack and handBackCancelled take what
 * the Contratante screen returns. Each lookup replaces data source 1's record source before it
 * refreshes.
 */
#include "issue/contractblock.h"

#include "app/session.h"
#include "issue/columnvalues.h"
#include "issue/eventhook.h"
#include "issue/expedicion.h"
#include "issue/handover.h"
#include "store/datasource.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace zolb::issue {

namespace {

const QString kTable = QStringLiteral("contratante");

bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

ContractBlock::ContractBlock(Expedicion &screen)
    : m_screen(screen)
    , m_c(screen.controls())
{
    onFocusLost(m_c.text2[0], [this] { lookupNit(); });
    // The filter consumes a key press only when nameKey returns true, which happens just for Down
    // into a visible list. Every other key reaches the box.
    EventHook::install(m_c.text2[1], [this](QEvent *event) {
        return event->type() == QEvent::KeyPress && nameKey(static_cast<QKeyEvent *>(event));
    });
    EventHook::install(m_c.list1, [this](QEvent *event) {
        return event->type() == QEvent::KeyPress && listKey(static_cast<QKeyEvent *>(event));
    });
    QObject::connect(m_c.list1, &QListWidget::itemDoubleClicked, m_c.list1, [this] { pickName(); });

    // check1 shows and hides frame1. command2 hides the frame and unchecks the box, so that both
    // stay in agreement.
    QObject::connect(m_c.check1, &QCheckBox::toggled, m_c.frame1, &QWidget::setVisible);
    QObject::connect(m_c.command2, &QPushButton::clicked, m_c.frame1, [this] {
        m_c.frame1->hide();
        m_c.check1->setChecked(false);
    });

    QObject::connect(m_c.text2[2], &QLineEdit::textChanged, &m_screen,
                     [this](const QString &text) { m_screen.setContractNumber(text); });
    onFocusLost(m_c.text4[3], [this] { m_screen.cargazolb(); });
}

// Copies the current record of data source 1 into text2[1]..text2[6]; text2[0] (the NIT) is left
// alone. Callers must first refresh a source that has a current record.
void ContractBlock::fillFromRecord()
{
    const store::DataSource &found = *m_screen.data(1);
    m_c.text2[1]->setText(found.text(QStringLiteral("razon")));
    m_c.text2[2]->setText(found.text(QStringLiteral("contrato")));
    m_c.text2[3]->setText(found.text(QStringLiteral("rep_legal")));
    m_c.text2[4]->setText(found.text(QStringLiteral("ced_rep")));
    m_c.text2[5]->setText(found.text(QStringLiteral("direccion")));
    m_c.text2[6]->setText(found.text(QStringLiteral("telefonos")));
}

void ContractBlock::lookupNit()
{
    const QString nit = m_c.text2[0]->text();
    // An empty NIT does nothing: the fields keep whatever they held.
    if (nit.isEmpty())
        return;
    store::DataSource &source = *m_screen.data(1);
    source.setRecordSource(store::RecordSource::whereEquals(kTable, QStringLiteral("nit"), nit));
    source.refresh();
    if (source.hasCurrent()) {
        fillFromRecord();
        m_c.text3[0]->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Nothing of the party found before may be stored beside another NIT.
    for (int i = 1; i <= 6; ++i)
        m_c.text2[i]->clear();
    // Offers to create the party on the Contratante screen, carrying the NIT as typed.
    handOver(m_screen.session(), &m_screen, m_screen,
             { QStringLiteral("Nuevo Cliente, Desea Crearlo S/N"), ScreenId::Contratante, 0, nit });
}

bool ContractBlock::nameKey(QKeyEvent *key)
{
    // Down moves into the visible list, selecting row 0 when nothing is selected yet, and the key
    // is consumed.
    if (key->key() == Qt::Key_Down && m_c.list1->isVisible()) {
        if (!m_c.list1->currentItem())
            m_c.list1->setCurrentRow(0);
        m_c.list1->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (!typesCharacter(key))
        return false;
    // Looked up with the text before this key: the list lags one keystroke behind the box.
    const QString before = m_c.text2[1]->text();
    // Example: the box holds "AC" and the user types "M". The list shows names starting with "AC",
    // not "ACM". Enter with text in the box leaves the list as it is.
    if (!before.isEmpty() && !isEnter(key)) {
        const QStringList names = columnValues(
            m_screen.session().database,
            store::RecordSource::whereStartsWith(kTable, QStringLiteral("razon"), before, { QStringLiteral("razon") }),
            QStringLiteral("razon"));
        if (names.isEmpty()) {
            m_c.list1->hide();
        } else {
            m_c.list1->clear();
            m_c.list1->addItems(names);
            showListBelow(m_c.list1, m_c.text2[1]);
        }
    } else if (before.isEmpty()) {
        m_c.list1->hide();
    }
    // Always false here, so the box still receives the character.
    return false;
}

bool ContractBlock::listKey(QKeyEvent *key)
{
    // Only Enter is consumed; arrows and other keys keep moving through the list as usual.
    if (!isEnter(key))
        return false;
    pickName();
    return true;
}

void ContractBlock::pickName()
{
    const QListWidgetItem *item = m_c.list1->currentItem();
    if (!item)
        return;
    store::DataSource &source = *m_screen.data(1);
    // The name must match exactly. If several records share it, the one the refreshed source makes
    // current is taken.
    source.setRecordSource(store::RecordSource::whereEquals(kTable, QStringLiteral("razon"), item->text()));
    source.refresh();
    // With no match the list stays open and the fields are untouched.
    if (!source.hasCurrent())
        return;
    // Since the pick came by name, the NIT is filled from the record before the other fields.
    m_c.text2[0]->setText(source.text(QStringLiteral("nit")));
    fillFromRecord();
    m_c.text3[0]->setFocus(Qt::OtherFocusReason);
    m_c.list1->hide();
}

void ContractBlock::handBack(const ContratanteHandBack &values)
{
    m_c.text2[1]->setText(values.razon);
    m_c.text2[2]->setText(values.contrato);
    m_c.text2[3]->setText(values.rep_legal);
    m_c.text2[4]->setText(values.ced_rep);
    m_c.text2[5]->setText(values.direccion);
    m_c.text2[6]->setText(values.telefonos);
    focusLater(m_c.text3[0]);
}

void ContractBlock::handBackCancelled()
{
    // The cancelled NIT is cleared so that no unknown NIT stays beside the party's fields.
    m_c.text2[0]->clear();
    focusLater(m_c.text2[0]);
}

} // namespace zolb::issue
