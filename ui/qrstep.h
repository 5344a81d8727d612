#pragma once

#include "document/qrrun.h"

class QWidget;

namespace zolb::ui {
struct Session;
}

namespace zolb::ui {

// Waits for an outside QR program behind a window-modal busy indicator with a "Cancelar" button:
// the window repaints meanwhile, and nothing else on it can be pressed.
class BusyProgramWait : public document::ProgramWait
{
public:
    explicit BusyProgramWait(QWidget *parent) : m_parent(parent) {}
    Outcome wait(QProcess &process, const QString &what, int timeoutMs) override;

private:
    QWidget *m_parent;
};

// The QR run as a screen makes it, with settings already checked: "Generado" on success, the
// failure's message (critical icon) otherwise. The caller stores and prints nothing unless ok.
document::QrResult makeQrCode(Session &session, QWidget *parent, const base::InstallationSettings &settings, const QString &number,
                    document::QrHost host);

} // namespace zolb::ui
