#pragma once

#include "ui/screenrequests.h"

class QKeyEvent;
class QString;

namespace zolb::screens {

class Expedicion;
struct ExpedicionControls;

// The drivers block: lookup by cedula, the narrowing name list List2, the licence's expiry warning,
// and adding and removing grid rows.
class DriverBlock
{
public:
    explicit DriverBlock(Expedicion &screen);

    void handBack(const ui::ConductorHandBack &values);
    void handBackCancelled();

private:
    void lookupCedula();
    bool nameKey(QKeyEvent *key);
    bool listKey(QKeyEvent *key);
    void pickName();
    // Looks the driver up on Data3; true (boxes filled, licence checked, focus on "Agregar") when found.
    bool lookup(const QString &field, const QString &value);
    void addRow();
    void removeRow();

    Expedicion &m_screen;
    ExpedicionControls &m_c;
};

} // namespace zolb::screens
