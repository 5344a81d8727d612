#include "screens/reference/vehiculos.h"

#include "ui/prompter.h"
#include "ui/session.h"

namespace zolb::screens {

namespace {

// The papers' dates follow the operation card's, each in its own masked box (MaskEdBox2 to MaskEdBox5); they
// may be left empty, as an office that has not recorded one yet.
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
        { 7, "FECHA VENCIMIENTO SOAT", "fecha_soat", "fecha_soat", 0, true },
        { 8, "FECHA VENCIMIENTO REVISION TECNICO-MECANICA", "fecha_tecnomecanica", "fecha_tecnomecanica", 0, true },
        { 9, "FECHA VENCIMIENTO POLIZA RC CONTRACTUAL", "fecha_rcc", "fecha_rcc", 0, true },
        { 10, "FECHA VENCIMIENTO POLIZA RC EXTRACONTRACTUAL", "fecha_rce", "fecha_rce", 0, true },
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
    issue.vehiculoSaved({ text("modelo"), text("marca"), text("num_int"), text("tarjeta_op"), text("clase"),
                          text("fecha_op"), text("fecha_soat"), text("fecha_tecnomecanica"), text("fecha_rcc"),
                          text("fecha_rce") });
}

void Vehiculos::handBackCancelled(ui::IssueHandBack &issue)
{
    issue.vehiculoCancelled();
}

} // namespace zolb::screens
