#pragma once

#include <QDialog>

class QCheckBox;

namespace zolb::ui {

// Asks whether the reprint draws the logo images: yes when "ACEPTAR" is pressed with "IMPRIMIR LOGOS"
// ticked, no otherwise.
class LogosDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LogosDialog(QWidget *parent = nullptr);

    bool printLogos() const;

    QCheckBox *logosBox() const { return m_check; }

private:
    QCheckBox *m_check = nullptr;
};

} // namespace zolb::ui
