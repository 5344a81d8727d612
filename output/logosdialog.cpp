/*
 * Shows a frameless modal dialog with one checkbox and an accept button. Accepting sets the
 * session's `bandera` to 1 only when the box is ticked. An unticked box leaves the flag unchanged,
 * so it never clears a value already set.
 */
#include "output/logosdialog.h"

#include "app/session.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolb::output {

LogosDialog::LogosDialog(Session &session, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_session(session)
{
    // Object names let the widgets be found by name.
    setObjectName(QStringLiteral("logos"));
    setModal(true);

    // Without a title bar the frame shows where the dialog ends.
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    m_check = new QCheckBox(QStringLiteral("IMPRIMIR LOGOS"), frame);
    m_check->setObjectName(QStringLiteral("Check1"));
    m_check->setChecked(false);
    auto *accept = new QPushButton(QStringLiteral("ACEPTAR"), frame);
    accept->setObjectName(QStringLiteral("Command1"));
    accept->setDefault(true);
    connect(accept, &QPushButton::clicked, this, &LogosDialog::aceptar);

    auto *inner = new QVBoxLayout(frame);
    inner->addWidget(m_check);
    inner->addWidget(accept, 0, Qt::AlignHCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    // The fixed size constraint keeps the dialog at its layout's size, since there is no title bar
    // to resize it by.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void LogosDialog::aceptar()
{
    // Only ever sets the flag and never resets it to 0.
    if (m_check->isChecked())
        m_session.bandera = 1;
    accept();
}

} // namespace zolb::output
