/*
 * Sets up the contracting-parties screen on ReferenceScreen, with the contract number in box
 * kContractBox as the one special field. afterNew proposes the next number, readyToSave refuses a
 * save unless the number is whole, and storedValue writes it in four-digit form. Every other field
 * is stored as typed.
 */
#include "screens/reference/contratante.h"

#include "store/datasource.h"
#include "store/values.h"
#include "ui/prompter.h"
#include "ui/session.h"

#include <QLineEdit>
#include <QRegularExpression>

namespace zolb::screens {

namespace {

// Box 5 is listed last in kDesign, after box 6, and is also passed to the design as its last
// value.
constexpr int kContractBox = 5;

const ReferenceDesign kDesign = {
    ui::ScreenId::Contratante, "BASES DE DATOS CONTRATANTES", "DATOS CONTRATANTES", "CONTRATANTES",
    "contratante", "nit", "NIT : ",
    {
        { 0, "NIT / CC", "nit", "nit", 15 },
        { 1, "RAZON SOCIAL", "razon", "razon", 50 },
        { 2, "DIRECCION", "direccion", "direccion", 20 },
        { 3, "TELEFONOS", "telefonos", "telefonos", 20 },
        { 4, "RESPONSABLE CONTRATO", "rep_legal", "rep_legal", 30 },
        { 6, "CEDULA RESPONSABLE", "ced_rep", "ced_rep", 15 },
        { kContractBox, "NUMERO CONTRATO", "contrato", "contrato", 4 },
    },
    true, ui::KeystrokeRule::Both, kContractBox,
};

} // namespace

Contratante::Contratante(ui::Session &session, QWidget *parent)
    : ReferenceScreen(session, kDesign, parent)
{
}

std::optional<QString> Contratante::askSearchValue()
{
    return askByLookup(QStringLiteral("razon"), QStringLiteral("BUSQUEDA DE CONTRATANTES"));
}

void Contratante::afterNew()
{
    store::DataSource *data = dataSource();
    // On an empty table the box is left as it is.
    if (data->isEmpty())
        return;
    data->moveLast();
    // The proposal is the record count plus one, counted after moving to the last record; 12
    // records offer "13".
    editingBox(kContractBox)->setText(QString::number(data->recordCount() + 1));
}

bool Contratante::readyToSave()
{
    // Without a whole number the extract number could not be formed from this contract.
    if (reference::contractNumber(editingBox(kContractBox)->text()))
        return true;
    // On a refusal, the message is shown and the focus goes back to the contract box before false
    // is returned.
    session().prompter->message(this, QStringLiteral("El NUMERO CONTRATO debe ser un número entero"),
                                ui::MessageIcon::Information);
    editingBox(kContractBox)->setFocus(Qt::OtherFocusReason);
    return false;
}

QVariant Contratante::storedValue(const ReferenceField &field, const QString &text) const
{
    if (field.box != kContractBox)
        return text;
    // value_or(0) only comes into play for text that readyToSave would have refused.
    return store::fourDigitText(reference::contractNumber(text).value_or(0));
}

void Contratante::handBackSaved(ui::IssueHandBack &issue)
{
    // The order follows the fields of ContratanteHandBack.
    issue.contratanteSaved({ text("razon"), text("contrato"), text("rep_legal"), text("ced_rep"), text("direccion"),
                             text("telefonos") });
}

void Contratante::handBackCancelled(ui::IssueHandBack &issue)
{
    issue.contratanteCancelled();
}

} // namespace zolb::screens
