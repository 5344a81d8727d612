/*
 * Runs the QR generator from a screen: makeQrCode hands document::QrRun a BusyProgramWait, which
 * spins a local event loop behind a window-modal busy box while the outside program runs, and then
 * reports the result through the session's prompter.
 */
#include "ui/qrstep.h"

#include "ui/prompter.h"
#include "ui/session.h"

#include <QEventLoop>
#include <QProcess>
#include <QProgressDialog>
#include <QTimer>

namespace zolb::ui {

document::ProgramWait::Outcome BusyProgramWait::wait(QProcess &process, const QString &what, int timeoutMs)
{
    // A process that has already stopped needs no box and counts as finished.
    if (process.state() == QProcess::NotRunning)
        return Outcome::Finished;
    QProgressDialog busy(QStringLiteral("Generando el código QR: programa %1...").arg(what),
                         QStringLiteral("Cancelar"), 0, 0, m_parent);
    busy.setObjectName(QStringLiteral("esperaQR"));
    busy.setWindowTitle(kDefaultTitle);
    busy.setWindowModality(Qt::WindowModal);
    busy.setMinimumDuration(0);
    // With the range 0 to 0 the bar is a busy indicator.
    busy.setAutoClose(false);
    busy.setAutoReset(false);

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    Outcome outcome = Outcome::Finished;
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        outcome = Outcome::TimedOut;
        loop.quit();
    });
    QObject::connect(&busy, &QProgressDialog::canceled, &loop, [&] {
        outcome = Outcome::Cancelled;
        loop.quit();
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
    busy.show();
    // Checked again after show: the process may have ended while the box was built, its finished
    // signal already gone, and exec would then wait for the timer.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    return outcome;
}

document::QrResult makeQrCode(Session &session, QWidget *parent, const base::InstallationSettings &settings, const QString &number,
                    document::QrHost host)
{
    BusyProgramWait wait(parent);
    const document::QrRun run(session.ruta, settings, &wait);
    document::QrResult result = run.run(number, host);
    if (session.prompter) {
        if (result)
            session.prompter->message(parent, QStringLiteral("Generado"));
        else
            session.prompter->message(parent, result.message, MessageIcon::Critical);
    }
    return result;
}

} // namespace zolb::ui
