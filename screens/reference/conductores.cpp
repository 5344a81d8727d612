/*
 * Sets up the drivers screen on ReferenceScreen. kDesign gives the base its table, its key field
 * and four fields with their boxes and maximum lengths. The overrides supply the search by name
 * and what is handed back to the issue screen after a save or a cancel.
 */
#include "screens/reference/conductores.h"


namespace zolb::screens {

namespace {

const ReferenceDesign kDesign = {
    ui::ScreenId::Conductores, "DATOS CONDUCTORES", "DATOS CONDUCTORES", "EMPLEADOS",
    "conductores", "cedula", "Cedula : ",
    {
        { 0, "CEDULA", "cedula", "CEDULA", 15 },
        { 1, "NOMBRES Y APELLIDOS", "nombre", "nombre", 30 },
        { 2, "LICENCIA DE CONDUCCION", "licencia", "licencia", 15 },
        { 3, "FECHA DE VENCIMIENTO", "fecha_v", "fecha_v", 0 },
    },
    true, ui::KeystrokeRule::EnterMovesOn,
};

} // namespace

Conductores::Conductores(ui::Session &session, QWidget *parent)
    : ReferenceScreen(session, kDesign, parent)
{
}

std::optional<QString> Conductores::askSearchValue()
{
    return askByLookup(QStringLiteral("nombre"), QStringLiteral("BUSQUEDA DE CONDUCTORES"));
}

void Conductores::handBackSaved(ui::IssueHandBack &issue)
{
    // The values are read from the screen by field name, in the order of ConductorHandBack: name,
    // licence, expiry date.
    issue.conductorSaved({ text("nombre"), text("licencia"), text("fecha_v") });
}

void Conductores::handBackCancelled(ui::IssueHandBack &issue)
{
    issue.conductorCancelled();
}

} // namespace zolb::screens
