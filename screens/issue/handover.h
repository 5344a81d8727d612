#pragma once

#include "ui/screenhost.h"
#include "ui/session.h"

#include <QString>

class QWidget;

namespace zolb::screens {
class IssueHandBack;
}

namespace zolb::screens {

// A key typed on the issue screen that is not on file: the operator may have the record created
// on its maintenance screen, which hands the new record's values back when it saves.
struct HandOverRequest {
    QString question;  // "Nuevo ..., Desea Crearlo S/N"
    ui::ScreenId screen;   // the maintenance screen
    int keyBox = 0;    // its editing box Text2(keyBox) that receives the key
    QString key;
};

// Asks the question and, on Yes, starts the maintenance screen on a new record with the key filled in,
// for issue, and brings it to the front; the issue screen comes back to the front when it closes. True
// when the maintenance screen was shown.
bool handOver(ui::Session &session, QWidget *parent, IssueHandBack &issue, const HandOverRequest &request);

} // namespace zolb::screens
