#pragma once

#include <QString>

namespace zolb::screens {

// Values a maintenance screen hands back to the issue screen after saving a record it created for it.
struct ContratanteHandBack {
    QString razon, contrato, rep_legal, ced_rep, direccion, telefonos;
};
struct VehiculoHandBack {
    QString modelo, marca, num_int, tarjeta_op, clase, fecha_op;
};
struct ConductorHandBack {
    QString nombre, licencia, fecha_v;
};

// Implemented by the issue screen, which hands itself to the maintenance screen it starts
// (MaintenanceScreen::serveIssue); that screen calls it once, on save or cancel.
class IssueHandBack
{
public:
    virtual ~IssueHandBack() = default;
    // Fill the boxes of the block and move the focus as the issue screen's table says.
    virtual void contratanteSaved(const ContratanteHandBack &values) = 0;
    virtual void vehiculoSaved(const VehiculoHandBack &values) = 0;
    virtual void conductorSaved(const ConductorHandBack &values) = 0;
    // Empty the block's key box and move the focus as the table says.
    virtual void contratanteCancelled() = 0;
    virtual void vehiculoCancelled() = 0;
    virtual void conductorCancelled() = 0;
};

} // namespace zolb::screens
