/*
 * Implements the Prompter on Qt's standard dialogs: each call builds a modal box, runs it with
 * exec and turns its result into the return value. An empty title falls back to kDefaultTitle, and
 * input and secret share one input dialog that differs only in its echo mode.
 */
#include "ui/prompter.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace zolb::ui {

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Critical: return QMessageBox::Critical;
    // None, and any value outside the enum, fall through to a box without an icon.
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QString titleOrDefault(const QString &title)
{
    return title.isEmpty() ? kDefaultTitle : title;
}

} // namespace

void MessageBoxPrompter::message(QWidget *parent, const QString &text, MessageIcon icon, const QString &title)
{
    QMessageBox box(boxIcon(icon), titleOrDefault(title), text, QMessageBox::Ok, parent);
    box.exec();
}

bool MessageBoxPrompter::question(QWidget *parent, const QString &text, MessageIcon icon, const QString &title)
{
    QMessageBox box(boxIcon(icon), titleOrDefault(title), text, QMessageBox::Yes | QMessageBox::No, parent);
    // The buttons are relabelled in Spanish with Alt accelerators; only a Yes click returns true,
    // so any other way of closing the box counts as No.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Sí"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&No"));
    return box.exec() == QMessageBox::Yes;
}

namespace {

// An input box with Spanish buttons; masked when the text is a secret.
std::optional<QString> askText(QWidget *parent, const QString &prompt, const QString &title, QLineEdit::EchoMode echo)
{
    QInputDialog dialog(parent);
    dialog.setTextEchoMode(echo);
    dialog.setWindowTitle(titleOrDefault(title));
    dialog.setLabelText(prompt);
    dialog.setOkButtonText(QStringLiteral("Aceptar"));
    dialog.setCancelButtonText(QStringLiteral("Cancelar"));
    // Cancelling gives nullopt, while accepting an empty box gives an empty string, so callers can
    // tell the two apart.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

} // namespace

std::optional<QString> MessageBoxPrompter::secret(QWidget *parent, const QString &prompt, const QString &title)
{
    return askText(parent, prompt, title, QLineEdit::Password);
}

std::optional<QString> MessageBoxPrompter::input(QWidget *parent, const QString &prompt, const QString &title)
{
    return askText(parent, prompt, title, QLineEdit::Normal);
}

std::optional<QString> MessageBoxPrompter::saveFileName(QWidget *parent, const QString &title, const QString &suggested,
                                                        const QString &filter)
{
    const QString chosen = QFileDialog::getSaveFileName(parent, title, suggested, filter);
    // getSaveFileName returns an empty string when cancelled, which becomes nullopt here.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

} // namespace zolb::ui
