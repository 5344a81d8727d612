#include "output/qrstep.h"

#include "app/prompter.h"
#include "app/session.h"

namespace zolb::output {

QrResult makeQrCode(Session &session, QWidget *parent, const QString &number, QrHost host)
{
    const QrRun run(session.ruta, InstallationSettings::load(session.ruta));
    QrResult result = run.run(number, host);
    if (session.prompter) {
        if (result)
            session.prompter->message(parent, QStringLiteral("Generado"));
        else
            session.prompter->message(parent, result.message, MessageIcon::Critical);
    }
    return result;
}

} // namespace zolb::output
