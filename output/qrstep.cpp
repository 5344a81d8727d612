/*
 * BusyProgramWait shows a modal, indeterminate progress dialog while an outside QR program runs. A
 * nested event loop ends when the process finishes or errors, when the time limit passes, or when
 * the operator presses Cancel, and wait reports which of these happened. makeQrCode gives this
 * wait to QrRun and then reports the result through the session's prompter.
 */
#include "output/qrstep.h"

#include "app/prompter.h"
#include "app/session.h"

#include <QEventLoop>
#include <QProcess>
#include <QProgressDialog>
#include <QTimer>

namespace zolb::output {

ProgramWait::Outcome BusyProgramWait::wait(QProcess &process, const QString &what, int timeoutMs)
{
    // A process that already stopped is reported as finished, and no dialog is shown.
    if (process.state() == QProcess::NotRunning)
        return Outcome::Finished;
    // A range of 0 to 0 makes the dialog a busy indicator with no percentage.
    QProgressDialog busy(QStringLiteral("Generando el código QR: programa %1...").arg(what),
                         QStringLiteral("Cancelar"), 0, 0, m_parent);
    busy.setObjectName(QStringLiteral("esperaQR"));
    busy.setWindowTitle(kDefaultTitle);
    busy.setWindowModality(Qt::WindowModal);
    busy.setMinimumDuration(0);
    // Without these settings the dialog could hide or reset itself before the loop ends.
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
    // Checked again after show: if the process has already stopped, no quit would arrive and the
    // loop would run until the limit.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    return outcome;
}

QrResult makeQrCode(Session &session, QWidget *parent, const InstallationSettings &settings, const QString &number,
                    QrHost host)
{
    BusyProgramWait wait(parent);
    const QrRun run(session.ruta, settings, &wait);
    QrResult result = run.run(number, host);
    // Without a prompter nothing is shown, and the result is only returned.
    if (session.prompter) {
        if (result)
            session.prompter->message(parent, QStringLiteral("Generado"));
        else
            session.prompter->message(parent, result.message, MessageIcon::Critical);
    }
    return result;
}

} // namespace zolb::output
