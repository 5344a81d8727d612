#pragma once

#include "issue/extractissuer.h"
#include "issue/issueform.h"
#include "ui/qrstep.h"

#include <QObject>

namespace zolb::ui { struct Session; }

namespace zolb::screens {

class Expedicion;

// What the issue screen holds, read off its controls.
issue::IssueForm readIssueForm(const Expedicion &screen);

// The "GRABAR" button: reads the screen into a form, hands it to the issuer (issue::ExtractIssuer) and
// shows its answer: the operator is taken to what is missing or told why nothing was stored; a saved
// extract's number goes to the clipboard, "REGISTRO GUARDADO" (or why its document is still to come),
// a copy to an installed "PRINTER PDF", and the screen is reset for the next extract. It also answers
// the issuer's steps that need the operator: the certificate's password, the question on papers that
// do not cover the trip, "Generado" and the wait for an outside QR program.
class SaveBlock : public QObject, public issue::IssueSteps
{
    Q_OBJECT

public:
    explicit SaveBlock(Expedicion &screen);

    // True when the extract was stored.
    bool run();
    issue::ExtractIssuer &issuer() { return m_issuer; }

    std::optional<QString> certificatePassword(const QString &certificateFile) override;
    void codeMade() override;
    bool confirm(const QString &question) override;
    document::ProgramWait *programWait() override { return &m_wait; }

private:
    void showStored(const issue::IssueResult &result);

    Expedicion &m_screen;
    ui::Session &m_session; // outlives the screen, whose children go after it
    ui::BusyProgramWait m_wait;
    issue::ExtractIssuer m_issuer;
    bool m_running = false;
};

} // namespace zolb::screens
