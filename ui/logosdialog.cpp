/*
 * Builds the frameless modal box that asks whether the reprint draws the logos: a bordered frame
 * holds the unticked check box and the default ACEPTAR button, whose click closes the dialog as
 * accepted. printLogos is read once the dialog has closed.
 */
#include "ui/logosdialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolb::ui {

LogosDialog::LogosDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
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
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);

    auto *inner = new QVBoxLayout(frame);
    inner->addWidget(m_check);
    inner->addWidget(accept, 0, Qt::AlignHCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool LogosDialog::printLogos() const
{
    // A tick counts only with an accepted close, so a box ticked and then rejected in any other
    // way still gives false.
    return result() == QDialog::Accepted && m_check->isChecked();
}

} // namespace zolb::ui
