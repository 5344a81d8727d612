/*
 * Describes the papers the office watches as the program stores and shows them: the vehicle papers
 * paired with their vehiculos columns in one fixed list, the name each paper is shown under, and
 * whether a paper belongs to a vehicle.
 */
#include "reference/papers.h"

namespace zolb::reference {

const QList<VehiclePaper> &vehiclePapers()
{
    // Built once on the first call and returned by reference, so callers may keep the reference.
    // The driver's licence is the one paper left out.
    static const QList<VehiclePaper> papers = {
        { Paper::OperationCard, "fecha_op" },
        { Paper::Soat, "fecha_soat" },
        { Paper::TechnicalInspection, "fecha_tecnomecanica" },
        { Paper::ContractualPolicy, "fecha_rcc" },
        { Paper::NonContractualPolicy, "fecha_rce" },
    };
    return papers;
}

QString paperName(Paper paper)
{
    switch (paper) {
    case Paper::OperationCard:
        return QStringLiteral("TARJETA DE OPERACION");
    case Paper::Soat:
        return QStringLiteral("SOAT");
    case Paper::TechnicalInspection:
        return QStringLiteral("REVISION TECNICO-MECANICA");
    case Paper::ContractualPolicy:
        return QStringLiteral("POLIZA RC CONTRACTUAL");
    case Paper::NonContractualPolicy:
        return QStringLiteral("POLIZA RC EXTRACONTRACTUAL");
    // DrivingLicence breaks out to the final return, which also answers any value that no case
    // names.
    case Paper::DrivingLicence:
        break;
    }
    return QStringLiteral("LICENCIA DE CONDUCCION");
}

bool isVehiclePaper(Paper paper)
{
    return paper != Paper::DrivingLicence;
}

} // namespace zolb::reference
