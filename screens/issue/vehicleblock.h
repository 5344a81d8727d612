#pragma once

#include "ui/screenrequests.h"

class QString;

namespace zolb::screens {

class Expedicion;
struct ExpedicionControls;

// The vehicle block: plate completion from the hidden list List3, lookup by plate and by internal
// number, and the operation card's expiry warning.
class VehicleBlock
{
public:
    explicit VehicleBlock(Expedicion &screen);

    void handBack(const ui::VehiculoHandBack &values);
    void handBackCancelled();

private:
    void refillPlateList();
    void lookupPlate();
    void lookupInternalNumber();
    // Looks the vehicle up on Data2; true (boxes filled, focus moved on, card checked) when found.
    bool lookup(const QString &field, const QString &value);

    Expedicion &m_screen;
    ExpedicionControls &m_c;
};

} // namespace zolb::screens
