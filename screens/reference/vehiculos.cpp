/*
 * Sets up the shared maintenance screen for the vehiculos table, keyed by placa and searched by a
 * plate typed into an input box. It hands the saved vehicle's fields, or a cancel, back to the
 * issue screen.
 */
#include "screens/reference/vehiculos.h"

#include "ui/prompter.h"
#include "ui/session.h"

namespace zolb::screens {

namespace {

// Box 6 is the only date field, and it is required because optionalDate keeps its false default.
// keptByNew also keeps its default, so nuevo clears every box.
const ReferenceDesign kDesign = {
    ui::ScreenId::Vehiculos, "DATOS BUSES", "DATOS BUSES", "VEHICULOS",
    "vehiculos", "placa", "Placa : ",
    {
        { 0, "PLACA", "placa", "PLACA", 8 },
        { 1, "MODELO", "modelo", "modelo", 5 },
        { 2, "MARCA", "marca", "marca", 15 },
        { 3, "CLASE", "clase", "clase", 15 },
        { 4, "NUM. INTERNO", "num_int", "num_int", 5 },
        { 5, "TARJETA OPERACION", "tarjeta_op", "tarjeta_OP", 20 },
        { 6, "FECHA VENCIMIENTO TARJETA OPERACION", "fecha_op", "fecha_OP", 0 },
    },
    false, ui::KeystrokeRule::Both,
};

} // namespace

Vehiculos::Vehiculos(ui::Session &session, QWidget *parent)
    : ReferenceScreen(session, kDesign, parent)
{
}

std::optional<QString> Vehiculos::askSearchValue()
{
    // A cancelled box searches for an empty plate.
    const std::optional<QString> answer =
        session().prompter->input(this, QStringLiteral("DIGITE PLACA A CONSULTAR"), QStringLiteral("VEHICULOS"));
    return answer.value_or(QString()).trimmed();
}

void Vehiculos::handBackSaved(ui::IssueHandBack &issue)
{
    // Reads the current record, which save has moved to the record just written.
    issue.vehiculoSaved({ text("modelo"), text("marca"), text("num_int"), text("tarjeta_op"), text("clase"),
                          text("fecha_op") });
}

void Vehiculos::handBackCancelled(ui::IssueHandBack &issue)
{
    issue.vehiculoCancelled();
}

} // namespace zolb::screens
