#include "screens/issue/handover.h"

#include "screens/reference/maintenancescreen.h"
#include "ui/prompter.h"
#include "ui/session.h"

namespace zolb::screens {

bool handOver(ui::Session &session, QWidget *parent, IssueHandBack &issue, const HandOverRequest &request)
{
    if (!session.prompter->question(parent, request.question) || !session.screens)
        return false;
    auto *screen = session.screens->open<MaintenanceScreen>(request.screen);
    if (!screen)
        return false;
    screen->serveIssue(issue, request.keyBox, request.key);
    session.screens->showScreenFor(request.screen, ui::ScreenId::Expedicion);
    return true;
}

} // namespace zolb::screens
