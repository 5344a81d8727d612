#pragma once

#include <QWidget>

class QLineEdit;

namespace zolb {

// The shared face of the drivers, vehicles and contracting-party screens that the issue screen uses.
// Each concrete screen derives from it.
class MaintenanceScreen : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Puts the screen into entry of a new record (the action of its "nuevo" button).
    virtual void NUEVO_Click() = 0;
    // The editing box Text2(index): the issue screen writes the typed key into it.
    virtual QLineEdit *editingBox(int index) const = 0;
};

} // namespace zolb
