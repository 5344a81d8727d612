#pragma once

#include "ui/screenrequests.h"

class QKeyEvent;

namespace zolb::screens {

class Expedicion;
struct ExpedicionControls;

// The contract and contracting-party blocks: lookup by NIT, the narrowing name list List1, the
// responsible person's frame, and the recomputation of the number when the contract changes.
class ContractBlock
{
public:
    explicit ContractBlock(Expedicion &screen);

    void handBack(const ui::ContratanteHandBack &values);
    void handBackCancelled();

private:
    void lookupNit();
    bool nameKey(QKeyEvent *key);
    bool listKey(QKeyEvent *key);
    void pickName();
    void fillFromRecord();

    Expedicion &m_screen;
    ExpedicionControls &m_c;
};

} // namespace zolb::screens
