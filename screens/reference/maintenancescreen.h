#pragma once

#include <QWidget>

class QLineEdit;

namespace zolb::screens {

class IssueHandBack;

// The shared face of the drivers, vehicles and contracting-party screens that the issue screen uses.
// Each concrete screen derives from it.
class MaintenanceScreen : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Puts the screen into entry of a new record (the action of its "nuevo" button).
    virtual void NUEVO_Click() = 0;
    // Entry of a new record for the issue screen, with the key it did not find in the editing box
    // Text2(keyBox). The record saved, or the cancel, is handed back to issue, and only to it.
    virtual void serveIssue(IssueHandBack &issue, int keyBox, const QString &key) = 0;
    // The editing box Text2(index).
    virtual QLineEdit *editingBox(int index) const = 0;
};

} // namespace zolb::screens
