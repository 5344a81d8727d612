#pragma once

#include <QList>
#include <QString>

namespace zolb::reference {

// The papers whose expiry the office watches: the vehicle's, each kept in a column of vehiculos, and the
// driver's licence (conductores.fecha_v). Dates are "dd/mm/yyyy" text; an empty one is not recorded.
enum class Paper { OperationCard, Soat, TechnicalInspection, ContractualPolicy, NonContractualPolicy, DrivingLicence };

struct VehiclePaper {
    Paper paper;
    const char *column;
};

// The vehicle's papers in the order the vehicles screen shows them.
const QList<VehiclePaper> &vehiclePapers();
// How lists and messages name the paper ("SOAT", "LICENCIA DE CONDUCCION").
QString paperName(Paper paper);
bool isVehiclePaper(Paper paper);

// Who holds a paper.
enum class Holder { Vehicle, Driver };

// One paper of a vehicle or a driver with its date as stored ("dd/mm/yyyy"; empty when not recorded).
struct PaperDate {
    Paper paper = Paper::OperationCard;
    QString text;
};

} // namespace zolb::reference
