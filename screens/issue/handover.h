#pragma once

#include "ui/screenrequests.h"
#include "ui/session.h"

#include <QString>

class QWidget;

namespace zolb::screens {

// A key typed on the issue screen that is not on file: the operator may have the record created
// on its maintenance screen, which hands the new record's values back when it saves.
struct HandOverRequest {
    QString question;             // "Nuevo ..., Desea Crearlo S/N"
    ui::ReferenceRequest record;  // what to create, and the key
};

// Asks the question and, on Yes, asks the screen host for the record, handing issue over to receive it; the
// maintenance screen comes to the front, and the issue screen comes back when it closes. True when the
// maintenance screen was shown.
bool handOver(ui::Session &session, QWidget *parent, ui::IssueHandBack &issue, const HandOverRequest &request);

} // namespace zolb::screens
