/*
 * Asks the operator to leave the issue screen for a maintenance screen; on yes it opens that
 * screen, passes it the hand-back and key, and shows it for the issue screen.
 */
#include "issue/handover.h"

#include "app/prompter.h"
#include "app/session.h"
#include "reference/maintenancescreen.h"


namespace zolb::issue {

bool handOver(Session &session, QWidget *parent, IssueHandBack &issue, const HandOverRequest &request)
{
    if (!session.prompter->question(parent, request.question) || !session.screens)
        return false;
    auto *screen = session.screens->open<MaintenanceScreen>(request.screen);
    if (!screen)
        return false;
    screen->serveIssue(issue, request.keyBox, request.key);
    session.screens->showScreenFor(request.screen, ScreenId::Expedicion);
    return true;
}

} // namespace zolb::issue
