/*
 * Offers to create a record that a key typed on the issue screen did not find, through the screen
 * host's reference request.
 */
#include "screens/issue/handover.h"

#include "ui/prompter.h"
#include "ui/screenhost.h"
#include "ui/session.h"

namespace zolb::screens {

bool handOver(ui::Session &session, QWidget *parent, ui::IssueHandBack &issue, const HandOverRequest &request)
{
    // A No, or a session without a screen host, stops here: nothing is requested and false tells
    // the caller no maintenance screen was shown.
    if (!session.prompter->question(parent, request.question) || !session.screens)
        return false;
    return session.screens->createReference(ui::ScreenId::Expedicion, request.record, issue);
}

} // namespace zolb::screens
