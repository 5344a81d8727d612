#include "issue/handover.h"

#include "app/prompter.h"
#include "app/session.h"
#include "reference/maintenancescreen.h"

#include <QLineEdit>

namespace zolb::issue {

bool handOver(Session &session, QWidget *parent, const HandOverRequest &request)
{
    const bool yes = session.prompter->question(parent, request.question);
    session.desde_expedicion = 0;
    if (!yes || !session.screens)
        return false;
    session.desde_expedicion = 1;
    auto *screen = session.screens->open<MaintenanceScreen>(request.screen);
    if (!screen) {
        session.desde_expedicion = 0;
        return false;
    }
    screen->NUEVO_Click();
    if (QLineEdit *key = screen->editingBox(request.keyBox))
        key->setText(request.key);
    session.screens->showScreen(request.screen);
    return true;
}

} // namespace zolb::issue
