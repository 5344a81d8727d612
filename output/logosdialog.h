#pragma once

#include <QDialog>

class QCheckBox;

namespace zolb {
struct Session;
}

namespace zolb::output {

// Asks whether the reprint draws the logo images: "ACEPTAR" with "IMPRIMIR LOGOS" ticked sets
// bandera to 1 and leaves it as the caller set it otherwise.
class LogosDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LogosDialog(Session &session, QWidget *parent = nullptr);

    QCheckBox *logosBox() const { return m_check; }

private:
    void aceptar();

    Session &m_session;
    QCheckBox *m_check = nullptr;
};

} // namespace zolb::output
