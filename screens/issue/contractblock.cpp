/*
 * Runs the contracting-party and contract boxes of the issue screen, working on its controls and
 * its shared party data source. A NIT is looked up in contratante when its box is left. A hit
 * fills the party boxes and moves on to the plate. A miss clears them and calls handOver with an
 * offer to create the party. Typing a name narrows List1 to names starting with the text, and
 * Enter or a double click loads the chosen party. handBack and handBackCancelled take what comes
 * back when creation ends.
 */
#include "screens/issue/contractblock.h"

#include "issue/columnvalues.h"
#include "screens/issue/expedicion.h"
#include "screens/issue/handover.h"
#include "store/datasource.h"
#include "ui/eventhook.h"
#include "ui/session.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace zolb::screens {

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
    // The lookup runs when the NIT box loses focus, not on each key, so a half-typed NIT is never
    // searched.
    ui::onFocusLost(m_c.partyNit, [this] { lookupNit(); });
    // Both hooks see only key presses. Returning true stops the event, as nameKey does for Down
    // and listKey does for Enter.
    ui::EventHook::install(m_c.partyName, [this](QEvent *event) {
        return event->type() == QEvent::KeyPress && nameKey(static_cast<QKeyEvent *>(event));
    });
    ui::EventHook::install(m_c.partyNames, [this](QEvent *event) {
        return event->type() == QEvent::KeyPress && listKey(static_cast<QKeyEvent *>(event));
    });
    QObject::connect(m_c.partyNames, &QListWidget::itemDoubleClicked, m_c.partyNames, [this] { pickName(); });

    // The frame follows the check box, and closing the frame unchecks the box so the two stay in
    // step.
    QObject::connect(m_c.editResponsible, &QCheckBox::toggled, m_c.responsibleFrame, &QWidget::setVisible);
    QObject::connect(m_c.closeResponsibleButton, &QPushButton::clicked, m_c.responsibleFrame, [this] {
        m_c.responsibleFrame->hide();
        m_c.editResponsible->setChecked(false);
    });

    // Each edit of the contract number reaches the screen at once, while the contract year
    // recomposes the extract number only when its box is left.
    QObject::connect(m_c.partyContract, &QLineEdit::textChanged, &m_screen,
                     [this](const QString &text) { m_screen.setContractNumber(text); });
    ui::onFocusLost(m_c.contractYear, [this] { m_screen.recomposeExtractNumber(); });
}

void ContractBlock::fillFromRecord()
{
    // Expects the party source to stand on a found record. Both callers call it only after a
    // refresh that left a current row.
    const store::DataSource &found = *m_screen.partySource();
    m_c.partyName->setText(found.text(QStringLiteral("razon")));
    m_c.partyContract->setText(found.text(QStringLiteral("contrato")));
    m_c.responsibleName->setText(found.text(QStringLiteral("rep_legal")));
    m_c.responsibleId->setText(found.text(QStringLiteral("ced_rep")));
    m_c.responsibleAddress->setText(found.text(QStringLiteral("direccion")));
    m_c.responsiblePhones->setText(found.text(QStringLiteral("telefonos")));
}

void ContractBlock::lookupNit()
{
    const QString nit = m_c.partyNit->text();
    if (nit.isEmpty())
        return;
    store::DataSource &source = *m_screen.partySource();
    // Aims the shared party source at this NIT, replacing whatever query it held before.
    source.setRecordSource(store::RecordSource::whereEquals(kTable, QStringLiteral("nit"), nit));
    const bool read = source.refresh();
    if (read && source.hasCurrent()) {
        fillFromRecord();
        m_c.plate->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Nothing of the party found before may be stored beside another NIT.
    for (QLineEdit *box : m_c.partyDetails())
        box->clear();
    // A read that failed (the store has said why) found nothing either way: no party is offered for creation.
    if (!read) {
        // Focus goes back to the NIT box so the operator can try the lookup again.
        ui::focusLater(m_c.partyNit);
        return;
    }
    // The read worked but found nothing. The screen hands over with the question, the party kind,
    // the nit field and the typed value.
    handOver(m_screen.session(), &m_screen, m_screen,
             { QStringLiteral("Nuevo Cliente, Desea Crearlo S/N"),
               { ui::ReferenceKind::Party, QStringLiteral("nit"), nit } });
}

bool ContractBlock::nameKey(QKeyEvent *key)
{
    // Down moves into the list only while the list is shown. It selects the first row when none is
    // current, and the key is consumed.
    if (key->key() == Qt::Key_Down && m_c.partyNames->isVisible()) {
        if (!m_c.partyNames->currentItem())
            m_c.partyNames->setCurrentRow(0);
        m_c.partyNames->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (!ui::typesCharacter(key))
        return false;
    // Looked up with the text before this key: the list lags one keystroke behind the box.
    const QString before = m_c.partyName->text();
    // Enter with text in the box leaves the list as it is, and an empty box hides the list.
    // Example: with "TRA" in the box, typing "N" searches names starting with "TRA", not "TRAN".
    if (!before.isEmpty() && !isEnter(key)) {
        const QStringList names = issue::columnValues(
            m_screen.session().database,
            store::RecordSource::whereStartsWith(kTable, QStringLiteral("razon"), before, { QStringLiteral("razon") }),
            QStringLiteral("razon"));
        if (names.isEmpty()) {
            m_c.partyNames->hide();
        } else {
            m_c.partyNames->clear();
            m_c.partyNames->addItems(names);
            showListBelow(m_c.partyNames, m_c.partyName);
        }
    } else if (before.isEmpty()) {
        m_c.partyNames->hide();
    }
    // Always false, so the key still reaches the box and types its character.
    return false;
}

bool ContractBlock::listKey(QKeyEvent *key)
{
    // Keys other than Enter pass on, so the arrows still move the selection.
    if (!isEnter(key))
        return false;
    pickName();
    return true;
}

void ContractBlock::pickName()
{
    const QListWidgetItem *item = m_c.partyNames->currentItem();
    if (!item)
        return;
    store::DataSource &source = *m_screen.partySource();
    // Searched by exact name. If several parties share the name, whichever row the source holds as
    // current is loaded.
    source.setRecordSource(store::RecordSource::whereEquals(kTable, QStringLiteral("razon"), item->text()));
    source.refresh();
    // A failed or empty read leaves the boxes and the list as they were.
    if (!source.hasCurrent())
        return;
    m_c.partyNit->setText(source.text(QStringLiteral("nit")));
    fillFromRecord();
    m_c.plate->setFocus(Qt::OtherFocusReason);
    m_c.partyNames->hide();
}

void ContractBlock::handBack(const ui::ContratanteHandBack &values)
{
    // partyNit is not written here, so it keeps what it held when the handover began.
    m_c.partyName->setText(values.razon);
    m_c.partyContract->setText(values.contrato);
    m_c.responsibleName->setText(values.rep_legal);
    m_c.responsibleId->setText(values.ced_rep);
    m_c.responsibleAddress->setText(values.direccion);
    m_c.responsiblePhones->setText(values.telefonos);
    ui::focusLater(m_c.plate);
}

void ContractBlock::handBackCancelled()
{
    // Cancelling creation clears the NIT, so an unknown number is not left beside empty party
    // boxes, and focus returns to the NIT box.
    m_c.partyNit->clear();
    ui::focusLater(m_c.partyNit);
}

} // namespace zolb::screens
