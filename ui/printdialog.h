#pragma once

#include "delivery/printers.h"
#include "document/pagedevice.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QListWidget;
class QRadioButton;

namespace zolb::ui {
class Prompter;
}

namespace zolb::ui {

// How a run shows its modal dialogs; tests answer them without an event loop.
using ShowModal = std::function<void(QDialog &)>;
void execModal(QDialog &dialog);

// What the operator chose in the print dialog.
struct PrintChoice {
    int printer = 0; // the position in the device list
    qint16 copies = 1;
    std::optional<document::PaperSize> paper; // letter or legal; none for another paper
};

// "IMPRESION": the printer, the copies and the paper size of a reprint. The device list is read
// afresh when the dialog opens. "Imprimir" gives the choice; "Cancelar", Escape and the close box
// give none.
class PrintDialog : public QDialog
{
    Q_OBJECT

public:
    PrintDialog(delivery::Printers &printers, Prompter *prompter, QWidget *parent = nullptr);

    // Shows the dialog and gives the choice made in it.
    static std::optional<PrintChoice> ask(delivery::Printers &printers, Prompter *prompter, QWidget *parent = nullptr,
                                          const ShowModal &showModal = execModal);

    std::optional<PrintChoice> choice() const { return m_choice; }

    QListWidget *printerList() const { return m_list; }
    QLineEdit *copiesBox() const { return m_copies; }

    // Whole numbers only; none for anything else.
    static std::optional<qint16> parseCopies(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void imprimir();

    Prompter *m_prompter;
    QListWidget *m_list = nullptr;
    QLineEdit *m_copies = nullptr;
    QRadioButton *m_paperOptions[3] = {};
    std::optional<PrintChoice> m_choice;
};

} // namespace zolb::ui
